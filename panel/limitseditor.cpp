/*
 * A dialog that shows the alarm limits of every status reading as an editable table, checks what
 * the operator typed and writes it to the limits file. The constructor builds the table through
 * fill() and reruns updateWarning() on each cell change. save() goes through readTable(), which
 * parses and checks row by row and stops at the first problem, reported through showProblem().
 * Only after writeLimitsFile succeeds does it emit saved() and close. The Column enum, kHeaders
 * and the two member-pointer arrays share one order, so offsets such as c - LoLo index the arrays
 * directly.
 */
#include "panel/limitseditor.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "alarms/limitsfile.h"
#include "device/readingtable.h"

namespace dvs {

namespace {

// Indexed by Column. The marks only register the strings; header() translates them when it is
// called, in the same context.
const char *const kHeaders[LimitsEditor::ColumnCount] = {
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "读数"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "单位"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "低低限"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "低限"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "高限"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "高高限"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "死区"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "报警延时 (s)"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "恢复延时 (s)"),
    QT_TRANSLATE_NOOP("dvs::LimitsEditor", "锁存"),
};

// The four limits, in the columns' order.
std::optional<double> dvs::ReadingLimits::*const kLimitMembers[] = {
    &dvs::ReadingLimits::lolo, &dvs::ReadingLimits::lo, &dvs::ReadingLimits::hi, &dvs::ReadingLimits::hihi};
// The amounts, in the columns' order from Deadband on.
double dvs::ReadingLimits::*const kAmountMembers[] = {
    &dvs::ReadingLimits::deadband, &dvs::ReadingLimits::onDelaySeconds, &dvs::ReadingLimits::offDelaySeconds};

QString header(int column) { return QCoreApplication::translate("dvs::LimitsEditor", kHeaders[column]); }

// A number as typed: '.' always, the locale's decimal sign too.
bool parseNumber(const QString &text, double *out)
{
    // The C locale goes first, so "1.5" reads under any locale; the system locale then accepts,
    // for example, "1,5" where the comma is the decimal sign.
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        value = QLocale().toDouble(text, &ok);
    // Rejects infinities and NaN even when the text parses, so no limit or amount can be
    // non-finite.
    if (!ok || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

QString numberText(double value) { return dvs::displayNumber(value); }

} // namespace

LimitsEditor::LimitsEditor(const dvs::AlarmLimits &limits, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_path(path)
    , m_table(new QTableWidget(dvs::kStatusFieldCount, ColumnCount, this))
    , m_problem(new QLabel(this))
    , m_warning(new QLabel(this))
{
    // Registers the type so that saved() can also be carried over queued connections.
    qRegisterMetaType<dvs::AlarmLimits>();
    setWindowTitle(tr("报警限值"));
    setObjectName(QStringLiteral("limitsEditor"));
    QStringList headers;
    for (int c = 0; c < ColumnCount; ++c)
        headers << header(c);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setToolTip(tr("空格表示不设此限值。高限、高高限在数值严格高于限值时报警，低限、低低限在严格低于时报警；"
                           "死区只用于恢复，延时以秒计。"));
    m_problem->setObjectName(QStringLiteral("limitsProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: rgb(255, 110, 110);"));
    m_problem->setWordWrap(true);
    m_warning->setObjectName(QStringLiteral("limitsWarning"));
    m_warning->setWordWrap(true);
    auto *where = new QLabel(tr("保存到：%1").arg(QDir::toNativeSeparators(path)), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(tr("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &LimitsEditor::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_problem);
    layout->addWidget(m_warning);
    layout->addWidget(where);
    layout->addWidget(buttons);
    // fill() runs before itemChanged is connected, so creating the cells does not call
    // updateWarning() once per item. Instead it is called once, just below.
    fill(limits);
    updateWarning();
    connect(m_table, &QTableWidget::itemChanged, this, &LimitsEditor::updateWarning);
    resize(900, 560);
}

void LimitsEditor::fill(const dvs::AlarmLimits &limits)
{
    for (int row = 0; row < dvs::kStatusFieldCount; ++row) {
        const dvs::ReadingInfo &info = dvs::kReadings[row];
        const dvs::ReadingLimits &l = limits[size_t(row)];
        // Only ItemIsEnabled, so the Reading and Unit cells can be neither edited nor selected.
        auto fixed = [](const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled);
            return item;
        };
        m_table->setItem(row, Reading, fixed(dvs::readingCaption(info)));
        m_table->setItem(row, Unit, fixed(dvs::readingUnit(info)));
        for (int c = LoLo; c <= HiHi; ++c) {
            // For example, c = Hi (4) gives 4 - LoLo (2) = 2, which is &ReadingLimits::hi.
            const std::optional<double> &limit = l.*kLimitMembers[c - LoLo];
            m_table->setItem(row, c, new QTableWidgetItem(limit ? numberText(*limit) : QString()));
        }
        for (int c = Deadband; c <= OffDelay; ++c) {
            const double amount = l.*kAmountMembers[c - Deadband];
            // A zero amount shows as a blank cell. readTable() skips blanks, so a blank reads back
            // as zero from its value-initialised limits.
            m_table->setItem(row, c, new QTableWidgetItem(amount != 0 ? numberText(amount) : QString()));
        }
        auto *latch = new QTableWidgetItem;
        // Checkable but not editable, so the latch cell carries only its check state.
        latch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        latch->setCheckState(l.latch ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, Latch, latch);
    }
}

QString LimitsEditor::problem() const { return m_problem->text(); }

QString LimitsEditor::warning() const { return m_warning->text(); }

void LimitsEditor::updateWarning()
{
    // A damping cell counts only when it parses to a nonzero number, so "0" or "abc" counts as
    // none. By contrast, any non-blank limit text counts as limited, even text that does not
    // parse. For example, Hi "80" with Deadband "0" is warned.
    const auto filled = [this](int row, int column) {
        const QTableWidgetItem *item = m_table->item(row, column);
        double value = 0;
        return item && parseNumber(item->text().trimmed(), &value) && value != 0;
    };
    QStringList bare;
    for (int row = 0; row < dvs::kStatusFieldCount; ++row) {
        bool limited = false, damped = false;
        for (int c = LoLo; c <= HiHi; ++c)
            limited = limited || (m_table->item(row, c) && !m_table->item(row, c)->text().trimmed().isEmpty());
        for (int c = Deadband; c <= OffDelay; ++c)
            damped = damped || filled(row, c);
        if (limited && !damped)
            bare << dvs::readingCaption(dvs::kReadings[row]);
    }
    m_warning->setText(bare.isEmpty() ? QString()
                                      : tr("提示：%1 设了限值却没有死区和延时，读数在限值附近波动时报警会振荡"
                                           "（反复报警又恢复）。")
                                            .arg(bare.join(tr("、"))));
    m_warning->setVisible(!bare.isEmpty());
}

void LimitsEditor::showProblem(const QString &text, int row, int column)
{
    m_problem->setText(text);
    // The default row of -1 leaves the current cell alone, as for file errors in save().
    if (row >= 0)
        m_table->setCurrentCell(row, column);
}

bool LimitsEditor::readTable(dvs::AlarmLimits *out)
{
    // Value-initialised: blank cells leave the limits unset and the amounts and latch at zero or
    // false.
    dvs::AlarmLimits limits {};
    for (int row = 0; row < dvs::kStatusFieldCount; ++row) {
        const QString caption = dvs::readingCaption(dvs::kReadings[row]);
        dvs::ReadingLimits &l = limits[size_t(row)];
        for (int c = LoLo; c <= OffDelay; ++c) {
            // Relies on fill() having created every cell of the row.
            const QString text = m_table->item(row, c)->text().trimmed();
            if (text.isEmpty())
                continue;
            double value = 0;
            if (!parseNumber(text, &value)) {
                // Returns at the first bad cell and moves the current cell onto it, so only one
                // problem is shown at a time.
                showProblem(tr("%1：%2 应为数字，而不是“%3”").arg(caption, header(c), text), row, c);
                return false;
            }
            if (c <= HiHi)
                l.*kLimitMembers[c - LoLo] = value;
            else
                l.*kAmountMembers[c - Deadband] = value;
        }
        l.latch = m_table->item(row, Latch)->checkState() == Qt::Checked;
        // Each limit not above the next one set.
        for (int a = LoLo; a <= HiHi; ++a) {
            // Compares every pair of set limits, not just neighbours, so blanks in between are
            // skipped. For example, LoLo 10, Lo blank, Hi 5 fails on LoLo versus Hi. Equal limits
            // pass, since only > fails.
            for (int b = a + 1; b <= HiHi; ++b) {
                const std::optional<double> &low = l.*kLimitMembers[a - LoLo], &high = l.*kLimitMembers[b - LoLo];
                if (low && high && *low > *high) {
                    showProblem(tr("%1：%2（%3）高于%4（%5）")
                                    .arg(caption, header(a), numberText(*low), header(b), numberText(*high)),
                        row, a);
                    return false;
                }
            }
        }
        for (int c = Deadband; c <= OffDelay; ++c) {
            const double amount = l.*kAmountMembers[c - Deadband];
            if (amount < 0) {
                showProblem(tr("%1：%2 不能为负数").arg(caption, header(c)), row, c);
                return false;
            }
            // The deadband may equal the reading's full span but not exceed it. The delays are
            // bounded instead by kMaxDelaySeconds.
            const double span = dvs::statusFieldSpan(dvs::kReadings[row].field);
            if (c == Deadband && amount > span) {
                showProblem(tr("%1：%2 最多为读数的整个量程（%3）").arg(caption, header(c), numberText(span)), row, c);
                return false;
            }
            if (c != Deadband && amount > dvs::kMaxDelaySeconds) {
                showProblem(tr("%1：%2 最多 %3 秒（一天）").arg(caption, header(c)).arg(dvs::kMaxDelaySeconds), row, c);
                return false;
            }
        }
    }
    *out = limits;
    return true;
}

void LimitsEditor::save()
{
    dvs::AlarmLimits limits {};
    // *out is written only on success, so a failed read leaves limits unused and the dialog open,
    // with its problem shown.
    if (!readTable(&limits))
        return;
    QString error, reason;
    if (!dvs::writeLimitsFile(m_path, limits, &error, &reason)) {
        // When the writer gives a reason, the message shows it with the file's path. Otherwise it
        // shows the writer's error text alone.
        showProblem(reason.isEmpty() ? tr("无法保存：%1").arg(error)
                                     : tr("无法保存到 %1：%2").arg(QDir::toNativeSeparators(m_path), reason));
        return;
    }
    // Clears any earlier problem before the limits are announced and the dialog is accepted.
    showProblem(QString());
    // Emitted before accept(), so receivers get the saved limits while the dialog is still open.
    emit saved(limits);
    accept();
}

} // namespace dvs

#include "moc_limitseditor.cpp"
