// The Site window on the screen it opens on, where no window manager keeps it
// there: the whole frame inside the available area, Stop included, for a site
// of many turnstiles on long device names, in either language. Run on an
// offscreen screen of 1280x800 (tests/CMakeLists.txt).

#include "SiteFixture.h"

#include "texts/Language.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace
{

class SiteScreen : public SiteTest, public ::testing::WithParamInterface<Language>
{
  protected:
    void TearDown() override
    {
        SiteTest::TearDown();
        InstallLanguage(Language::English);
    }
};

std::string shown(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST_P(SiteScreen, TheWholeWindowKeepsToTheAvailableArea)
{
    // The offscreen platform's own screen (800x800) is narrower than the Russian
    // row of buttons; a site PC's is not.
    if (QGuiApplication::primaryScreen()->availableGeometry().width() < 1280)
        GTEST_SKIP() << "needs a screen of 1280x800: QT_QPA_PLATFORM=offscreen:configfile="
                        "tests/site/screen-1280x800.json";
    InstallLanguage(GetParam());
    createWindows();
    std::vector<std::pair<QString, QString>> turnstiles;
    for (int n = 1; n <= 24; ++n)
        turnstiles.emplace_back(
            QStringLiteral("Lane %1 entry, west hall").arg(n),
            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K%1XYZ-if00-port0")
                .arg(n));
    ASSERT_TRUE(openSite(turnstiles));
    QCoreApplication::processEvents();

    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << shown(frame) << " on " << shown(area);
    QPushButton *stop = window->stopButton();
    const QRect stopAt(stop->mapToGlobal(QPoint(0, 0)), stop->size());
    EXPECT_TRUE(area.contains(stopAt)) << shown(stopAt) << " on " << shown(area);
    EXPECT_TRUE(stop->isVisibleTo(window));
}

INSTANTIATE_TEST_SUITE_P(Languages, SiteScreen,
                         ::testing::Values(Language::English, Language::Russian),
                         [](const auto &info) {
                             return info.param == Language::Russian ? "Russian" : "English";
                         });

} // namespace
