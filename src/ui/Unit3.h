#pragma once
// TForm3, the About box: the program's title and version, nothing else.

#include <QDialog>
#include <memory>

namespace Ui
{
class TForm3;
}

class TForm3 : public QDialog
{
    Q_OBJECT
  public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    std::unique_ptr<Ui::TForm3> ui;
};

extern TForm3 *Form3;
