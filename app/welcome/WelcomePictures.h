#pragma once

#include <QImage>

// The welcome screen's pictures, drawn by the program itself: the banner with the product's
// name, the emblem (full colour and faded), the strip asking for a choice, the small emblem and
// the maker's logo.
namespace welcome {

inline constexpr int kBannerWidth = 325;
inline constexpr int kBannerHeight = 70;
inline constexpr int kEmblemSide = 325;
inline constexpr int kStripHeight = 25;
inline constexpr int kSmallEmblemWidth = 63;
inline constexpr int kSmallEmblemHeight = 75;
inline constexpr int kLogoWidth = 103;
inline constexpr int kLogoHeight = 73;

QImage MakeBanner();
QImage MakeEmblem(bool faded);
QImage MakeSelectStrip();
QImage MakeSmallEmblem();
QImage MakeMakerLogo();

} // namespace welcome
