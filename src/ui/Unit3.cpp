#include "ui/Unit3.h"
#include "ui_Unit3.h"

#include <QKeyEvent>

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm3>())
{
    ui->setupUi(this);
    setFixedSize(size());
    move(363, 165); // its designed place on the screen
}

TForm3::~TForm3() = default;

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // The box closes only by its close box (or the window manager's close key).
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
