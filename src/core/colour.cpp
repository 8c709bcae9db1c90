/*
 * Names a colour by comparing it with a fixed table of six colours; any other value, kDarkGreen
 * included, gives "other".
 */
#include "core/colour.h"

namespace ziv {

std::string colourName(Rgb c) {
    struct Named {
        Rgb colour;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {colour::kRed, "red"},   {colour::kYellow, "yellow"}, {colour::kGreen, "green"},
        {colour::kBlue, "blue"}, {colour::kAqua, "aqua"},     {colour::kBlack, "black"},
    };
    for (const auto& n : kNames)
        if (n.colour == c)
            return n.name;
    return "other";
}

}  // namespace ziv
