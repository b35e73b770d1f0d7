#pragma once
// The application object: reports an exception that escapes event delivery in the
// error box and goes on, so that nothing unwinds through Qt's event loop.

#include <QApplication>

class TApplication : public QApplication
{
  public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The designed faces are Windows fonts; these stand in for them with metrics that
// keep every caption inside its designed place.
void InstallFontSubstitutes();
