// The menu's icons (packaging/icons/*.svg) are the programs' own drawings,
// written as SVG: each must look like the icon the program draws with
// QPainter, so that a change to one without the other shows here.
#include "corvid/res/CorvidResources.h"
#include "pavo/res/PavoData.h"
#include "pavo/res/ids.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kSize = 32;  // pixels: a size every program icon is drawn at

QImage programIcon(const QIcon& icon) {
  return icon.pixmap(kSize, kSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage svgIcon(const char* name) {
  QSvgRenderer renderer(QStringLiteral(PACKAGING_ICONS "/%1.svg").arg(QLatin1String(name)));
  EXPECT_TRUE(renderer.isValid()) << name;
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

// Pixels that differ clearly in some channel. Antialiasing and line joins
// leave a few along edges; a colour or a shape of its own, even a lamp's,
// leaves many more.
int differingPixels(const QImage& a, const QImage& b) {
  constexpr int kClearly = 64;  // of 255
  int count = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (most > kClearly) ++count;
    }
  }
  return count;
}

TEST(PackagingIcons, EachSvgIconLooksLikeTheProgramsOwn) {
  struct Row {
    const char* svg;
    QIcon drawn;
  };
  const Row rows[] = {
      {"lab.kelt.Pavo", pavo::res::icon(pavo::ids::IDI_APP)},
      {"lab.kelt.Corvid", corvid::corvidResources().icon(corvid::ids::IDI_MAINFRAME)},
      // The desk has no icon of its own: Pavo's reader, with its waves.
      {"lab.kelt.LabDesk", pavo::res::icon(pavo::ids::IDI_READER)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.svg);
    ASSERT_FALSE(row.drawn.isNull());
    const int differing = differingPixels(programIcon(row.drawn), svgIcon(row.svg));
    EXPECT_LE(differing, 4) << "pixels of " << kSize * kSize;
  }
}

}  // namespace
