// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

// Renders one of the program's SVG pictures (a resource path such as
// ":/icons/exit.svg") into a transparent image of the given pixel size.
QImage RenderSvgPicture(const QString& resource, QSize pixelSize);

// The program's icon, a magnifying glass over sheets ruled in a red grid.
QIcon ProgramIcon();

inline constexpr char kProgramIconResource[] = ":/icons/io.github.pellamar.Pellamar.svg";
