#include "panel/setpointcheck.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "device/readingtable.h"

namespace dvs {

SetPointCheck checkSetPoint(const QString &typed, int maximum)
{
    SetPointCheck check;
    const QString text = typed.trimmed();
    // Set-points are drive currents, in the unit the readings show them in.
    const QString unit = QString::fromUtf8(dvs::readingInfo(dvs::StatusField::LaserCurrent).unit);
    const QString range =
        QCoreApplication::translate("SetPointCheck", "请输入 0 到 %1 之间的整数（单位 %2，只能是整毫安）")
            .arg(maximum)
            .arg(unit);
    // What is wrong, then what is asked for: two sentences, which English
    // separates by a space and Chinese does not.
    auto twoSentences = [&range](const QString &first) {
        return QCoreApplication::translate("SetPointCheck", "%1%2", "a refusal's reason, then the range asked for")
            .arg(first, range);
    };
    if (text.isEmpty()) {
        check.reason = twoSentences(QCoreApplication::translate("SetPointCheck", "没有输入设定值。"));
        return check;
    }
    static const QRegularExpression kSignedDigits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!kSignedDigits.match(text).hasMatch()) {
        check.reason = twoSentences(QCoreApplication::translate("SetPointCheck", "“%1”不是整数。").arg(text));
        return check;
    }
    bool fits = false;
    const qlonglong number = text.toLongLong(&fits);
    if (!fits || number < 0 || number > maximum) {
        check.reason = twoSentences(QCoreApplication::translate("SetPointCheck", "“%1”超出范围。").arg(text));
        return check;
    }
    check.ok = true;
    check.value = quint16(number);
    return check;
}

} // namespace dvs
