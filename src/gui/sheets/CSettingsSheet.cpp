#include "gui/sheets/CSettingsSheet.h"
#include "base/HelpService.h"

#include "gui/controls/DialogData.h"
#include "platform/CLocale.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

namespace {
constexpr int kExtraHeight = 32;
}

void CSheetPage::NotifySheet()
{
    if (m_sheet != nullptr)
        m_sheet->RefreshPages();
}

void CSheetPage::OnOK()
{
    if (m_sheet != nullptr)
        m_sheet->ApplyChanges();
}

void CSheetPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_hasWindow) {
        m_hasWindow = true;
        OnSetActive();
    }
}

CSettingsSheet::CSettingsSheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    m_tabs = new QTabWidget(this);
    // Alt+A belongs to the pages ("&Apply to current world", "&Azimuth", ...).
    m_apply = new QPushButton(tr("Appl&y Now"), this);
    m_help = new QPushButton(tr("Help"), this);
    m_apply->setAutoDefault(false);
    m_help->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    // The help topic of the current page: "<sheet>/<page>".
    connect(m_help, &QPushButton::clicked, this,
            [this] { ShowHelpTopic((windowTitle() + '/' + m_tabs->tabText(m_tabs->currentIndex())).toStdString()); });
    connect(m_tabs, &QTabWidget::currentChanged, this, &CSettingsSheet::OnTabChanged);
}

void CSettingsSheet::OnTabChanged(int index)
{
    const int left = m_current;
    if (left >= 0 && left < PageCount() && left != index && Page(left)->HasWindow()) {
        // The page left is current again while it is read, so that a refused value shows
        // its message over its own page and keeps it.
        {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(left);
        }
        if (!Page(left)->OnKillActive())
            return;
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_current = index;
    if (index >= 0 && index < PageCount() && Page(index)->HasWindow())
        Page(index)->OnSetActive();
}

void CSettingsSheet::AddPage(CSheetPage* page, const QString& title)
{
    page->m_sheet = this;
    m_pages.push_back(page);
    m_tabs->addTab(page, title);
    if (m_current < 0)
        m_current = 0;
}

void CSettingsSheet::RefreshPages()
{
    for (CSheetPage* page : m_pages)
        if (page->HasWindow())
            page->RefreshControls();
}

bool CSettingsSheet::ReadPages()
{
    for (CSheetPage* page : m_pages)
        if (page->HasWindow() && !page->ReadControls())
            return false;
    return true;
}

void CSettingsSheet::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_current >= 0 && m_current < PageCount() && Page(m_current)->HasWindow())
            Page(m_current)->OnOK();
        else
            ApplyChanges();
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CSettingsSheet::closeEvent(QCloseEvent* event)
{
    // Hidden, not destroyed; the close is granted, so that closing every window (the
    // program's exit) goes through.
    hide();
    event->accept();
}

void CSettingsSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_grown) {
        m_grown = true;
        resize(width(), height() + kExtraHeight);
    }
}

void CSettingsSheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Shown again where it was left (a dialog is otherwise centred over its parent at each
    // show).
    if (!event->spontaneous())
        setAttribute(Qt::WA_Moved, true);
}

void SetEditNumber(QLineEdit* edit, double value, int digits)
{
    ShowNumber(edit, value, QString::fromStdString(FormatC("%.*g", digits, value)));
}

std::optional<double> ReadEditNumber(QLineEdit* edit, std::optional<double> low, std::optional<double> high)
{
    // The dialogs' own reader: an untouched field gives back the value it was shown with, to
    // the last digit; a field with a range answers text that is no number ("12abc") with
    // its range.
    DialogData dx;
    double value = 0.0;
    const bool read = low || high ? dx.Double(edit, value, low.value_or(-HUGE_VAL), high.value_or(HUGE_VAL))
                                  : dx.Double(edit, value);
    return read ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> ReadEditInt(QLineEdit* edit, int low, int high)
{
    DialogData dx;
    int value = 0;
    return dx.Int(edit, value, low, high) ? std::optional<int>(value) : std::nullopt;
}

} // namespace kv
