// SPDX-License-Identifier: Apache-2.0
// A plot of the live view or a replay, saved for a report: PNG as the view draws it, SVG
// written from the model itself (QtCore only, so every build has it).
#pragma once

#include "ui/live/LiveModel.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace vyrn::ui {

class LiveView;

// The view as it stands, at its own size and pixel ratio. False with `error` set.
bool savePlotPng(LiveView& view, const QString& path, QString* error);
// The model's bars, thresholds, the last minute's presence (and a replay's presence under
// other values) and strongest gate, as an SVG document of `size` pixels titled `title`.
QByteArray plotSvg(const LiveModel& model, QSize size, const QString& title);
bool savePlotSvg(const LiveModel& model, QSize size, const QString& title, const QString& path, QString* error);
// SVG where `path` ends in .svg, else PNG.
bool savePlot(LiveView& view, const QString& title, const QString& path, QString* error);

} // namespace vyrn::ui
