/*
 * Builds the small pieces the parameter dialogs share and runs them. Each builder tags its control
 * with an id through SetControlId. RunModal keeps the active view busy while exec runs, and
 * RunModalOverMap also lets that view's render go on. A guarded global holds the owner window for
 * modeless windows. ToQImage copies a 24- or 32-bit VideoBuffer into an RGB32 QImage row by row.
 */
#include "gui/controls/DialogParts.h"

#include "base/HelpService.h"
#include "base/ViewHooks.h"
#include "base/raster/VideoBuffer.h"
#include "gui/controls/DialogData.h"
#include "view/CKVView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <cstring>

namespace kv {

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    SetControlId(edit, id);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    SetControlId(label, id);
    return label;
}

QComboBox* MakeCombo(QWidget* parent, int id, std::initializer_list<const char*> items)
{
    auto* combo = new QComboBox(parent);
    SetControlId(combo, id);
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    return combo;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    auto* check = new QCheckBox(text, parent);
    SetControlId(check, id);
    return check;
}

void AddRow(QGridLayout* grid, QWidget* label, QWidget* field, QWidget* unit)
{
    const int row = grid->rowCount();
    if (label)
        grid->addWidget(label, row, 0);
    if (field)
        grid->addWidget(field, row, 1);
    if (unit)
        grid->addWidget(unit, row, 2);
}

QDialogButtonBox* MakeButtons(QDialog* dialog, const std::function<void()>& help)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(box->button(QDialogButtonBox::Ok), 1);
    SetControlId(box->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    if (help) {
        QPushButton* button = box->addButton("&Help", QDialogButtonBox::HelpRole);
        SetControlId(button, 9);
        // The dialog is the connection's context, so help is no longer called once the dialog is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, dialog, help);
    }
    return box;
}

int RunModal(QDialog& dialog)
{
    // The dialog's event loop would otherwise let the idle ticks prepare a render.
    const ViewBusyScope busy;
    return dialog.exec();
}

int RunModalOverMap(QDialog& dialog)
{
    const ViewBusyScope busy;
    // The active view lets its render go on while the dialog waits, and stops it again
    // before the caller goes on (also when the dialog's run ends by an exception).
    struct UserWait {
        // The view is taken once, at construction, so EndUserWait goes to the same view that
        // BeginUserWait did, even if another view becomes active meanwhile.
        CKVView* view = GetActiveKVView();
        // Declared after busy, this struct is destroyed first, so EndUserWait runs while the view
        // is still marked busy.
        UserWait()
        {
            if (view)
                view->BeginUserWait();
        }
        ~UserWait()
        {
            if (view)
                view->EndUserWait();
        }
    } wait;
    return dialog.exec();
}

namespace {
// QPointer turns null when the window is destroyed, so OwnerWindow never hands out a dangling
// pointer.
QPointer<QWidget> g_ownerWindow;
} // namespace

QWidget* OwnerWindow() { return g_ownerWindow.data(); }
void SetOwnerWindow(QWidget* window) { g_ownerWindow = window; }

void KeepAbove(QWidget* window, QWidget* owner)
{
    if (!window || !owner || window == owner)
        return;
    // winId forces both native windows to exist; without it, windowHandle can be null for a widget
    // that has not been shown yet.
    window->winId();
    owner->window()->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
}

QImage ToQImage(const VideoBuffer& buffer)
{
    const int w = buffer.GetWidth();
    const int h = buffer.GetHeight();
    const int bpp = buffer.BytesPerPixel();
    // Only 3- and 4-byte pixels are converted; any other depth, or an empty buffer, gives a null
    // image.
    if (buffer.IsEmpty() || w <= 0 || h <= 0 || (bpp != 3 && bpp != 4))
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    // Each row is read through RowPointer, so the buffer's own stride and row order decide the
    // layout, and row 0 lands at the image's top.
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = buffer.RowPointer(y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bpp == 4) {
            // A 4-byte pixel is copied as the 32-bit value QRgb reads, then its top byte is set to
            // 0xFF as Format_RGB32 requires.
            std::memcpy(dst, src, static_cast<size_t>(w) * 4);
            for (int x = 0; x < w; ++x)
                dst[x] |= 0xFF000000u;
        } else {
            // A 3-byte pixel is stored blue, green, red: bytes 10, 20, 30 become qRgb(30, 20, 10).
            for (int x = 0; x < w; ++x, src += 3)
                dst[x] = qRgb(src[2], src[1], src[0]);
        }
    }
    return image;
}

void OpenHelpContext(int context) { ShowHelpContext(context); }

} // namespace kv
