/*
 * Finds every value label under the form and places each at the index of the reading whose key its
 * "reading" property holds.
 */
#include "panel/statusdisplay.h"

#include <QByteArray>
#include <QVariant>

#include "device/readingtable.h"

namespace dvs {

QVector<ValueLabel *> readingLabels(const QWidget *form)
{
    QVector<ValueLabel *> labels(kStatusFieldCount, nullptr);
    const QList<ValueLabel *> all = form->findChildren<ValueLabel *>();
    for (ValueLabel *label : all) {
        // A label without the property gives an empty key and is skipped; when two labels share a
        // key, the one found later fills the entry.
        const QByteArray key = label->property("reading").toString().toLatin1();
        if (key.isEmpty())
            continue;
        for (const ReadingInfo &info : kReadings) {
            if (key == info.key)
                labels[int(info.field)] = label;
        }
    }
    return labels;
}

} // namespace dvs
