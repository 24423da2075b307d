// Fonts: the font files the tests draw text with (fonts-dejavu-core, which scripts/install-deps.sh installs).
#pragma once

namespace test_support {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace test_support
