// Points, sizes and rectangles of the class library's visual layer, in pixels.
//
// A rectangle holds its left, top, right and bottom edges; the right and bottom edges lie just
// outside it, so TRect{0, 0, 10, 5} covers 10 x 5 pixels and is empty when Right <= Left or
// Bottom <= Top.
//
//   vcl::TRect r = vcl::Rect(0, 0, 100, 20);
//   r.Offset(5, 5);                  // 5,5 - 105,25
//   bool in = r.Contains({10, 10});  // true
#pragma once

#include <algorithm>

#include "base/Types.h"

namespace vcl {

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;

  bool operator==(const TRect&) const = default;
  Integer Width() const noexcept { return Right - Left; }
  Integer Height() const noexcept { return Bottom - Top; }
  /// True when the rectangle covers no pixel.
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  /// True when the pixel at P lies inside (the right and bottom edges are outside).
  bool Contains(TPoint P) const noexcept { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  /// Moves the rectangle by DX, DY.
  void Offset(Integer DX, Integer DY) noexcept {
    Left += DX;
    Right += DX;
    Top += DY;
    Bottom += DY;
  }
  /// Grows the rectangle by DX on the left and right and DY on the top and bottom (shrinks for
  /// negative values).
  void Inflate(Integer DX, Integer DY) noexcept {
    Left -= DX;
    Right += DX;
    Top -= DY;
    Bottom += DY;
  }
  TPoint TopLeft() const noexcept { return {Left, Top}; }
};

inline TRect Rect(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) noexcept {
  return {ALeft, ATop, ARight, ABottom};
}
inline TRect Bounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) noexcept {
  return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
}
inline TPoint Point(Integer AX, Integer AY) noexcept { return {AX, AY}; }

/// The common part of A and B; an empty rectangle (all zero) when they do not meet.
inline TRect IntersectRect(const TRect& A, const TRect& B) noexcept {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

/// The smallest rectangle holding A and B; an empty operand counts for nothing.
inline TRect UnionRect(const TRect& A, const TRect& B) noexcept {
  if (A.IsEmpty()) return B.IsEmpty() ? TRect{} : B;
  if (B.IsEmpty()) return A;
  return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
          std::max(A.Bottom, B.Bottom)};
}

}  // namespace vcl
