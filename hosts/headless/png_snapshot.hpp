#pragma once
// PNG pictures of the screen: the machine's cells drawn as a VGA shows them, written as an
// indexed PNG (a palette of the colours in use) where at most 256 colours are used, else
// as 8-bit RGB. Without libpng in the build, writing reports that instead.

#include <string>

#include "picture/text_rasteriser.hpp"

namespace headless {

// Whether this build can write PNG files at all.
bool PngWritingAvailable();

// Writes `image` to `path` (created or replaced). Returns an empty string on success, else
// a message naming the file and what went wrong; a file left half written is removed.
std::string WritePng(const std::string& path, const picture::RgbImage& image);
// The same for a picture of colour numbers (what the headless host draws: no colour search).
std::string WritePng(const std::string& path, const picture::ColourNumberImage& image);

// The same for a name the host made beside a path the user named (a numbered snap): the
// picture is written to a new file that then takes the name, so a link there is not
// followed and no file there is cut; anything but a regular file at the name is an error.
std::string WritePngBeside(const std::string& path, const picture::RgbImage& image);
std::string WritePngBeside(const std::string& path, const picture::ColourNumberImage& image);

// The name of the n-th snap beside the final picture: "out/shot.png" gives
// "out/shot-001.png", "out/shot-002.png", ...; a name without an extension takes the
// number at its end.
std::string NumberedPngName(const std::string& final_path, int number);

}  // namespace headless
