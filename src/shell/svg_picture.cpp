// SPDX-License-Identifier: GPL-3.0-or-later

#include "svg_picture.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QImage RenderSvgPicture(const QString& resource, QSize pixelSize) {
  QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QIcon ProgramIcon() {
  // Rendered here rather than left to Qt's SVG icon plugin, which a
  // minimal installation may lack.
  QIcon icon;
  for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addPixmap(QPixmap::fromImage(
        RenderSvgPicture(QString::fromLatin1(kProgramIconResource), QSize(side, side))));
  }
  return icon;
}
