// Square-to-quadrilateral transforms and their compositions, in homogeneous
// coordinates: a point (x, y) is (x, y, 1) and the matrix A maps it to
// (X w, Y w, w).

#include "decoder/sample/Sample.h"

namespace Varno::Common::QRDecoder {

TPerspectiveTransform::TPerspectiveTransform() noexcept : A{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

TPerspectiveTransform TPerspectiveTransform::SquareToQuadrilateral(const std::array<TPointF, 4>& q) {
    const double x0 = q[0].X, y0 = q[0].Y, x1 = q[1].X, y1 = q[1].Y;
    const double x2 = q[2].X, y2 = q[2].Y, x3 = q[3].X, y3 = q[3].Y;
    const double dx3 = x0 - x1 + x2 - x3;
    const double dy3 = y0 - y1 + y2 - y3;
    TPerspectiveTransform t;
    double g = 0;
    double h = 0;
    if (dx3 != 0 || dy3 != 0) {
        // Not a parallelogram: the projective terms that bend (1,1) onto q[2].
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double denominator = dx1 * dy2 - dx2 * dy1;
        if (denominator == 0) {
            // Three corners on a line: nothing maps sensibly; send every point to infinity.
            t.A[8] = 0;
            return t;
        }
        g = (dx3 * dy2 - dx2 * dy3) / denominator;
        h = (dx1 * dy3 - dx3 * dy1) / denominator;
    }
    t.A[0] = x1 - x0 + g * x1;
    t.A[1] = x3 - x0 + h * x3;
    t.A[2] = x0;
    t.A[3] = y1 - y0 + g * y1;
    t.A[4] = y3 - y0 + h * y3;
    t.A[5] = y0;
    t.A[6] = g;
    t.A[7] = h;
    t.A[8] = 1;
    return t;
}

TPerspectiveTransform TPerspectiveTransform::FromQuadrilaterals(const std::array<TPointF, 4>& source,
                                                                const std::array<TPointF, 4>& destination) {
    return SquareToQuadrilateral(source).Inverse().Then(SquareToQuadrilateral(destination));
}

TPerspectiveTransform TPerspectiveTransform::Then(const TPerspectiveTransform& next) const noexcept {
    TPerspectiveTransform t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            t.A[r * 3 + c] = next.A[r * 3] * A[c] + next.A[r * 3 + 1] * A[3 + c] + next.A[r * 3 + 2] * A[6 + c];
        }
    }
    return t;
}

TPerspectiveTransform TPerspectiveTransform::Inverse() const noexcept {
    const double* m = A;
    TPerspectiveTransform t;
    t.A[0] = m[4] * m[8] - m[5] * m[7];
    t.A[1] = m[2] * m[7] - m[1] * m[8];
    t.A[2] = m[1] * m[5] - m[2] * m[4];
    t.A[3] = m[5] * m[6] - m[3] * m[8];
    t.A[4] = m[0] * m[8] - m[2] * m[6];
    t.A[5] = m[2] * m[3] - m[0] * m[5];
    t.A[6] = m[3] * m[7] - m[4] * m[6];
    t.A[7] = m[1] * m[6] - m[0] * m[7];
    t.A[8] = m[0] * m[4] - m[1] * m[3];
    return t;
}

TPointF TPerspectiveTransform::Map(float x, float y) const noexcept {
    const double w = A[6] * x + A[7] * y + A[8];
    if (w == 0) {
        return {-1e9f, -1e9f};
    }
    return {static_cast<float>((A[0] * x + A[1] * y + A[2]) / w), static_cast<float>((A[3] * x + A[4] * y + A[5]) / w)};
}

} // namespace Varno::Common::QRDecoder
