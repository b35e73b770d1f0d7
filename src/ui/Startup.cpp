#include "ui/Startup.h"

#include "controller/Serialport.h"
#include "controller/SiteFile.h"
#include "texts/StoreTexts.h"
#include "ui/LineSettingsDialog.h"
#include "ui/Messages.h"
#include "ui/ParameterFiles.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace
{

template <class F> void runCreationHandler(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        ShowException(ExceptionText(e));
    }
}

} // namespace

WindowSet::WindowSet() = default;

WindowSet::~WindowSet()
{
    Destroy();
}

void WindowSet::Create()
{
    Destroy();
    // The port's settings dialog is a window: the port reaches it through this.
    SetLineSettingsRunner(RunLineSettingsDialog);
    form1_ = std::make_unique<TForm1>();
    Form1 = form1_.get();
    runCreationHandler([] { Form1->FormCreate(); });

    Form2 = new TForm2(Form1);
    runCreationHandler([] { Form2->FormCreate(); });

    Form3 = new TForm3(Form1);
}

void WindowSet::Destroy()
{
    // No pointer outlives its window, also while the windows go.
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    form1_.reset();
}

bool IsSiteFile(const QString &path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String(kSiteFileSuffix), Qt::CaseInsensitive) == 0)
        return true;
    // A site saved under another name still says what it is on its first line.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header(kSiteFileHeader);
    const QByteArray head = file.read(header.size() + 1);
    return head.startsWith(header.left(header.indexOf(' ') + 1));
}

void OpenFileArgument(const QString &path)
{
    if (IsSiteFile(path))
        Form1->OpenSiteFile(path);
    else
        Form1->Files().OpenParametersFile(path);
}
