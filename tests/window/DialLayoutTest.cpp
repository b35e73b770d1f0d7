// The live angle dial's texts at every size the dial can take, in the window's
// font and in one half as large again (a 1.5 text scale): no two overlap, none
// leaves the dial, the scale's numbers stay inside the marks' strokes and the
// rows' numbers outside them, also when marks lie close together or on top of
// each other.
#include "controller/ParameterRows.h"
#include "ui/LiveAngle.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{

std::vector<AngleMark> marksAt(const std::vector<int> &values)
{
    std::vector<AngleMark> marks;
    for (std::size_t row = 0; row < values.size(); ++row)
        marks.push_back({static_cast<int>(row), values[row], MarkColour(static_cast<int>(row))});
    return marks;
}

// A colour as seen with a colour vision deficiency, in CIELAB: the simulation of
// Machado, Oliveira and Fernandes (2009) at full severity, applied to linear RGB.
struct Lab {
    double l, a, b;
};

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

using Matrix = std::array<std::array<double, 3>, 3>;

Lab seenAs(const QColor &colour, const Matrix &m)
{
    const std::array<double, 3> in{linear(colour.red()), linear(colour.green()),
                                   linear(colour.blue())};
    std::array<double, 3> rgb{};
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double difference(const Lab &p, const Lab &q)
{
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

double farthest(const QRectF &box, QPointF centre)
{
    double far = 0;
    for (QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        far = std::max(far, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
    return far;
}

double nearest(const QRectF &box, QPointF centre)
{
    const double x = std::clamp(centre.x(), box.left(), box.right());
    const double y = std::clamp(centre.y(), box.top(), box.bottom());
    return std::hypot(x - centre.x(), y - centre.y());
}

TEST(DialLayoutTest, NoTextOverlapsAnotherOrLeavesTheDialAtAnySizeAndScale)
{
    std::vector<int> standard;
    for (int row = 0; row < kMarkedRowCount; ++row)
        standard.push_back(kParameterRows[row].standardValue);
    const std::vector<std::pair<std::string, std::vector<int>>> markSets = {
        {"none", {}},
        {"standard values", standard},
        // Rows 00, 03 and 04 close together, 00 and 04 beside the scale's 128.
        {"a crowded top", {120, 10, 245, 124, 128, 60, 190, 100, 150}},
        {"all at the start", std::vector<int>(kMarkedRowCount, 0)},
        {"all at the top", std::vector<int>(kMarkedRowCount, 128)},
        {"all at the end", std::vector<int>(kMarkedRowCount, 255)},
        {"both ends", {0, 255, 0, 255, 0, 255, 0, 255, 0}},
    };
    const QFont base = QApplication::font();
    QFont large = base;
    large.setPointSizeF(base.pointSizeF() * 1.5);

    for (const QFont &font : {base, large}) {
        // From the smallest the dial can be in this font.
        AngleDial probe;
        probe.setFont(font);
        const QSize smallest = probe.minimumSizeHint();
        std::vector<QSizeF> sizes;
        for (int w = smallest.width(); w <= smallest.width() + 440; w += 37)
            for (int h = smallest.height(); h <= smallest.height() + 280; h += 53)
                sizes.emplace_back(w, h);
        for (const auto &[name, values] : markSets) {
            const std::vector<AngleMark> marks = marksAt(values);
            for (const QSizeF &size : sizes) {
                const std::string where = name + " at " + std::to_string(int(size.width())) + "x" +
                                          std::to_string(int(size.height())) + ", " +
                                          std::to_string(font.pointSizeF()) + " pt";
                const DialLayout l = LayOutDial(size, font, marks);
                ASSERT_EQ(l.markLabels.size(), marks.size()) << where;
                ASSERT_GE(l.scale.size(), 3u) << where << ": at least 0, 128 and 255";
                EXPECT_EQ(l.scale.front().first, 0) << where;
                EXPECT_EQ(l.scale.back().first, 255) << where;

                std::vector<QRectF> boxes{l.readout};
                for (const auto &[value, box] : l.scale) {
                    EXPECT_LT(farthest(box, l.centre), l.radius * 0.82)
                        << where << ": " << value << " reaches the marks' strokes";
                    boxes.push_back(box);
                }
                for (const QRectF &box : l.markLabels) {
                    EXPECT_GT(nearest(box, l.centre), l.radius * 1.04)
                        << where << ": a row number on the strokes";
                    boxes.push_back(box);
                }
                const QRectF dial(QPointF(0, 0), size);
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    EXPECT_TRUE(dial.contains(boxes[i])) << where << ": text " << i << " outside";
                    for (std::size_t j = i + 1; j < boxes.size(); ++j)
                        EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                            << where << ": texts " << i << " and " << j << " overlap";
                }
            }
        }
    }
}

TEST(DialLayoutTest, TheAngleAndEveryKindOfMarkWearDifferentColours)
{
    std::vector<QColor> kinds{AngleColour()};
    for (int row : {0, 1, 3, 5, 7})
        kinds.push_back(MarkColour(row));
    for (std::size_t i = 0; i < kinds.size(); ++i)
        for (std::size_t j = i + 1; j < kinds.size(); ++j)
            EXPECT_NE(kinds[i], kinds[j]) << i << " and " << j;
    // The two rows of a kind share theirs.
    for (int row : {1, 3, 5, 7})
        EXPECT_EQ(MarkColour(row), MarkColour(row + 1)) << row;
}

// The angle and the five kinds of mark stay apart for a technician with any of
// the common colour vision deficiencies, not only for one who sees all colours:
// at least 15 CIELAB units between any two (the angle's former dark red and the
// end position's red came to 5 for a red-blind eye, several former row colours
// to under 8), and each stands out from the dial's face.
TEST(DialLayoutTest, TheColoursStayApartForEveryCommonColourBlindness)
{
    const std::vector<std::pair<const char *, Matrix>> visions = {
        {"normal", Matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"protanopia", Matrix{{{0.152286, 1.052583, -0.204868},
                               {0.114503, 0.786281, 0.099216},
                               {-0.003882, -0.048116, 1.051998}}}},
        {"deuteranopia", Matrix{{{0.367322, 0.860646, -0.227968},
                                 {0.280085, 0.672501, 0.047413},
                                 {-0.011820, 0.042940, 0.968881}}}},
        {"tritanopia", Matrix{{{1.255528, -0.076749, -0.178779},
                               {-0.078411, 0.930809, 0.147602},
                               {0.004733, 0.691367, 0.303900}}}},
    };
    std::vector<std::pair<std::string, QColor>> kinds{{"angle", AngleColour()}};
    for (int row : {0, 1, 3, 5, 7})
        kinds.emplace_back("row " + std::to_string(row), MarkColour(row));
    AngleDial dial;
    const QColor face = dial.palette().color(QPalette::Base);
    for (const auto &[vision, m] : visions) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            EXPECT_GE(difference(seenAs(kinds[i].second, m), seenAs(face, m)), 25)
                << vision << ": " << kinds[i].first << " on the dial's face";
            for (std::size_t j = i + 1; j < kinds.size(); ++j)
                EXPECT_GE(difference(seenAs(kinds[i].second, m), seenAs(kinds[j].second, m)), 15)
                    << vision << ": " << kinds[i].first << " and " << kinds[j].first;
        }
    }
}

} // namespace
