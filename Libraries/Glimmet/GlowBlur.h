#pragma once

class QImage;

namespace Glimmet {

// Gaussian-like blur (three box passes each way) of a premultiplied image, in place.
// `sigma` is in the image's pixels; below half a pixel nothing changes.
void blurImage(QImage& image, double sigma);
// How many pixels away a pixel's ink can land under that blur (0 when it changes nothing).
int blurSpread(double sigma);

} // namespace Glimmet
