// Color: red, green, blue and alpha from 0 to 1, handed to GL as an array of four floats.
#pragma once

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  Color() = default;
  Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  const float* GetData() const { return &r; }
  bool operator==(const Color&) const = default;
};
static_assert(sizeof(Color) == 4 * sizeof(float), "Color is passed to GL as float[4]");
