// Text layout over SDL_ttf, the glyph cache and the glyph atlas.
//
// Glyph placement uses TTF_GlyphMetrics32 (bearing and extent relative to the pen on the
// baseline) and a bitmap from TTF_RenderGlyph32_Blended trimmed to its inked pixels; the two agree to
// within a pixel of antialiasing. Outlined glyphs come from a second font object with
// TTF_SetFontOutline, centred on the fill glyph: the stroke grows the bitmap equally on every side.
#include "engine/render/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <SDL2/SDL_ttf.h>

#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/render/detail/GlyphAtlas.h"

namespace eng {
namespace detail {

// Turns styled text into coloured rectangles that point into a shared alpha atlas. Text is split
// into colour runs, decoded to code points, broken into lines by glyph advance, and then placed
// layer by layer. The font library opens fonts on demand, rasterises each glyph once and packs its
// ink into the atlas. When the atlas fills up it is wiped and its generation number rises, which
// tells the glyph cache to forget its positions. Without a font, sizes are estimated and no glyphs
// come out, so measuring still works.
GlyphAtlas& GlyphAtlas::Get() {
    static GlyphAtlas atlas;
    return atlas;
}

}  // namespace detail

namespace {

// Tried in this order, after the fontFile setting; the first file that opens is used.
constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy-microhei/wqy-microhei.ttc",
    "/system/fonts/NotoSansCJK-Regular.ttc",  // Android.
};

// Decodes one UTF-8 code point at i and advances i; malformed bytes read as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of bytes that follow: 0xE4 is 1110 0100, so two. A stray
    // continuation byte (0x80 to 0xBF) or 0xF8 and above gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        ++i;
        return c;
    }
    // A sequence cut off by the end of the text uses up one byte, so the caller's loop still moves
    // forward.
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. For E4 B8 AD: 0xE4 & 0x0F = 4, then 0x138, then
    // 0x4E2D.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((cc & 0xC0) != 0x80) {
            // Stops at the offending byte without consuming it, so in E4 41 42 the letters after
            // the bad lead byte survive.
            i += size_t(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

// Decides both where a line may break without a space and which characters count as full width in
// the estimate. Code points above U+FFFF are not covered.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

// Placement of one glyph at one size, weight and outline. An entry without ink still carries its
// advance, so the pen moves on over spaces and over glyphs that could not be drawn.
struct GlyphInfo {
    float advance = 0;
    int minX = 0, maxY = 0;  // Bearing of the ink box from the pen on the baseline (y up).
    int atlasX = 0, atlasY = 0, width = 0, height = 0;  // Ink in the atlas; width 0: no ink.
};

using FontKey = std::tuple<int, bool, int>;  // Pixel size, bold, outline pixels.

// Owns the open fonts, the glyph cache and the packing position in the atlas. These belong
// together: shelf position and cached atlas coordinates are only meaningful for the same atlas
// generation.
class FontLibrary {
public:
    static FontLibrary& Get() {
        static FontLibrary library;
        return library;
    }

    ~FontLibrary() {
        // Fonts have to be closed before TTF_Quit shuts the library down.
        for (auto& [key, font] : fonts_) {
            TTF_CloseFont(font);
        }
        if (initialised_) {
            TTF_Quit();
        }
    }

    bool Available() {
        Open();
        return !path_.empty();
    }

    // Null when no font is available.
    TTF_Font* Font(int px, bool bold, int outline) {
        if (!Available()) {
            return nullptr;
        }
        // Bold and outline are settings on the TTF_Font object itself, so each combination needs
        // its own object; changing a shared one would alter other glyphs.
        FontKey key{px, bold, outline};
        if (auto it = fonts_.find(key); it != fonts_.end()) {
            return it->second;
        }
        TTF_Font* font = TTF_OpenFont(path_.c_str(), px);
        if (font == nullptr) {
            ENG_LOG_WARN("render", "TTF_OpenFont('{}', {}): {}", path_, px, TTF_GetError());
            return nullptr;
        }
        TTF_SetFontStyle(font, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        if (outline > 0) {
            TTF_SetFontOutline(font, outline);
        }
        fonts_.emplace(key, font);
        return font;
    }

    // Returns the cached glyph or rasterises it. Failures are cached as well, as an entry without
    // ink. The reference lasts until the cache is cleared, which a later call may do, so finish
    // with it before asking for another glyph.
    const GlyphInfo& Glyph(char32_t cp, int px, bool bold, int outline) {
        auto key = std::make_tuple(cp, px, bold, outline);
        detail::GlyphAtlas& atlas = detail::GlyphAtlas::Get();
        // The atlas was wiped since the last call, so every cached position now points at erased
        // or reused pixels.
        if (atlasGeneration_ != atlas.generation) {
            glyphs_.clear();
            atlasGeneration_ = atlas.generation;
        }
        if (auto it = glyphs_.find(key); it != glyphs_.end()) {
            return it->second;
        }
        GlyphInfo info = Rasterise(cp, px, bold, outline);
        return glyphs_.emplace(key, info).first->second;
    }

private:
    void Open() {
        if (tried_) {
            return;
        }
        // Set before the attempt, so a failure is logged once and not repeated per character. It
        // also means a fontFile changed afterwards is not picked up.
        tried_ = true;
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            ENG_LOG_WARN("render", "TTF_Init: {}; text will not be drawn", TTF_GetError());
            return;
        }
        initialised_ = true;
        std::string setting = Settings::GetString("fontFile");
        std::vector<std::string> candidates;
        if (!setting.empty()) {
            candidates.push_back(setting);
        }
        candidates.insert(candidates.end(), std::begin(kFontCandidates), std::end(kFontCandidates));
        for (const std::string& c : candidates) {
            // Opening at an arbitrary size only tests whether the file is usable; the path is kept
            // and Font opens the real sizes.
            if (TTF_Font* probe = TTF_OpenFont(c.c_str(), 16)) {
                TTF_CloseFont(probe);
                path_ = c;
                return;
            }
        }
        ENG_LOG_WARN(
            "render",
            "no UI font: set fontFile or install fonts-wqy-microhei (tried '{}' and {} system paths); "
            "text will measure by estimate and not be drawn",
            setting, std::size(kFontCandidates));
    }

    // Metrics come from the plain font and ink from the outlined one when an outline is asked for.
    // Each early return hands back what is known so far, with width 0 so that nothing is drawn.
    GlyphInfo Rasterise(char32_t cp, int px, bool bold, int outline) {
        GlyphInfo info;
        TTF_Font* font = Font(px, bold, 0);
        if (font == nullptr) {
            return info;
        }
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) != 0) {
            return info;
        }
        info.advance = float(advance);
        // The stroke reaches outline pixels further left and up: with outline 2, minx 1 becomes -1
        // and maxy 20 becomes 22.
        info.minX = minx - outline;
        info.maxY = maxy + outline;
        if (cp == ' ' || cp == 0x3000 || maxx <= minx) {
            return info;
        }
        TTF_Font* inkFont = outline > 0 ? Font(px, bold, outline) : font;
        if (inkFont == nullptr) {
            return info;
        }
        SDL_Surface* rendered =
            TTF_RenderGlyph32_Blended(inkFont, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
        if (rendered == nullptr) {
            return info;
        }
        // Converting to ARGB8888 puts alpha in the top byte of each 32-bit pixel, which alphaAt
        // relies on.
        SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (surface == nullptr) {
            return info;
        }
        // Trim to the inked pixels.
        int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
        auto alphaAt = [&](int x, int y) {
            // Rows are pitch bytes apart, which can be more than width times four.
            const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
            return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
        };
        for (int y = 0; y < surface->h; ++y) {
            for (int x = 0; x < surface->w; ++x) {
                if (alphaAt(x, y) != 0) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        // The box starts inverted, with x1 and y1 at -1, so a bitmap without any ink fails this
        // test.
        if (x1 >= x0 && y1 >= y0) {
            int w = x1 - x0 + 1;
            int h = y1 - y0 + 1;
            // Place may wipe the whole atlas, so it has to run before any pixel of this glyph is
            // written.
            if (Place(w, h, info.atlasX, info.atlasY)) {
                detail::GlyphAtlas& atlas = detail::GlyphAtlas::Get();
                for (int y = 0; y < h; ++y) {
                    uint8_t* dst = &atlas.alpha[size_t(info.atlasY + y) * detail::GlyphAtlas::kSize +
                                                size_t(info.atlasX)];
                    for (int x = 0; x < w; ++x) {
                        dst[x] = alphaAt(x0 + x, y0 + y);
                    }
                }
                // Dirty rows form a half-open range, from dirtyMinY up to but not including
                // dirtyMaxY.
                atlas.dirtyMinY = std::min(atlas.dirtyMinY, info.atlasY);
                atlas.dirtyMaxY = std::max(atlas.dirtyMaxY, info.atlasY + h);
                info.width = w;
                info.height = h;
            }
        }
        SDL_FreeSurface(surface);
        return info;
    }

    // Shelf packing with a pixel of padding, so linear filtering never bleeds a neighbour in.
    bool Place(int w, int h, int& x, int& y) {
        constexpr int kSize = detail::GlyphAtlas::kSize;
        // A glyph that cannot fit even an empty atlas is refused here; otherwise it would wipe the
        // atlas for nothing.
        if (w + 2 > kSize || h + 2 > kSize) {
            return false;
        }
        // The row is full, so a new shelf starts below the tallest glyph of this one.
        if (shelfX_ + w + 2 > kSize) {
            shelfY_ += shelfHeight_;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfY_ + h + 2 > kSize) {
            // Full: start again. Glyphs cached so far are forgotten and re-rasterised as texts ask.
            detail::GlyphAtlas& atlas = detail::GlyphAtlas::Get();
            std::fill(atlas.alpha.begin(), atlas.alpha.end(), uint8_t{0});
            atlas.dirtyMinY = 0;
            atlas.dirtyMaxY = kSize;
            // Glyph compares this number with its own copy and drops its cache when they differ.
            ++atlas.generation;
            ENG_LOG_INFO("render", "glyph atlas full; cleared it");
            shelfX_ = shelfY_ = shelfHeight_ = 0;
        }
        // Two 10 x 14 glyphs on an empty shelf land at x = 1 and x = 13, and the shelf becomes 16
        // high.
        x = shelfX_ + 1;
        y = shelfY_ + 1;
        shelfX_ += w + 2;
        shelfHeight_ = std::max(shelfHeight_, h + 2);
        return true;
    }

    bool tried_ = false;
    bool initialised_ = false;
    std::string path_;
    std::map<FontKey, TTF_Font*> fonts_;
    std::map<std::tuple<char32_t, int, bool, int>, GlyphInfo> glyphs_;
    uint64_t atlasGeneration_ = 1;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

int PixelSize(const TextStyle& style) {
    // Fonts open at whole pixel sizes of at least 1: 17.5 becomes 18 and 0 becomes 1.
    return std::max(1, static_cast<int>(std::lround(style.size)));
}

struct Metrics {
    float lineHeight;
    float ascent;
};

// Line spacing stretches the distance between lines but not the ascent, so the first line stays
// put. Without a font, size 20 at spacing 1 gives a line height of 24 and an ascent of 18.
Metrics FontMetrics(const TextStyle& style) {
    int px = PixelSize(style);
    if (TTF_Font* font = FontLibrary::Get().Font(px, style.bold, 0)) {
        return {float(TTF_FontLineSkip(font)) * style.lineSpacing, float(TTF_FontAscent(font))};
    }
    return {float(px) * 1.2f * style.lineSpacing, float(px) * 0.9f};
}

float Advance(char32_t cp, const TextStyle& style) {
    if (!FontLibrary::Get().Available()) {
        return IsCjk(cp) ? style.size : style.size * 0.55f;  // The estimate used without a font.
    }
    // Outline 0 on purpose: an outline must not change where lines break or how wide they are.
    return FontLibrary::Get().Glyph(cp, PixelSize(style), style.bold, 0).advance;
}

struct Char {
    char32_t cp;
    Color color;
};

struct Line {
    std::vector<Char> chars;
    float width = 0;
};

// Gives every character its own colour, so line breaking can cut through a colour run without
// tracking run boundaries.
std::vector<Char> Decode(std::string_view text, const TextStyle& style) {
    std::vector<Char> out;
    std::vector<TextRun> runs;
    if (style.richText) {
        runs = TextLayout::ParseRichText(text, style.color);
    } else {
        runs.push_back({std::string(text), style.color});
    }
    for (const TextRun& run : runs) {
        for (size_t i = 0; i < run.text.size();) {
            out.push_back({NextCodePoint(run.text, i), run.color});
        }
    }
    return out;
}

// Greedy line breaking: at '\n', and past maxWidth (> 0) at the last space or CJK boundary, else
// inside the word.
std::vector<Line> BreakLines(const std::vector<Char>& chars, const TextStyle& style, float maxWidth) {
    // Starting with one line means empty text still measures one line high, and a trailing newline
    // adds an empty line.
    std::vector<Line> lines(1);
    int lastBreak = -1;  // Index in the current line after which we may break.
    for (const Char& c : chars) {
        if (c.cp == '\n') {
            lines.emplace_back();
            lastBreak = -1;
            continue;
        }
        // Dropped, so "\r\n" counts as a single line break.
        if (c.cp == '\r') {
            continue;
        }
        Line& line = lines.back();
        float adv = Advance(c.cp, style);
        // A line must hold something before it can wrap, so a character wider than maxWidth still
        // gets placed. A space does not trigger a wrap and may hang past the edge.
        if (maxWidth > 0 && line.width + adv > maxWidth && !line.chars.empty() && c.cp != ' ') {
            Line next;
            // With advances of 10 and maxWidth 45, "ab cde" overflows at 'd': "c" moves to the new
            // line, "ab" stays, and 'd' follows the "c". Without a break point the line stays
            // whole and only the new character moves down.
            if (lastBreak >= 0 && lastBreak + 1 < static_cast<int>(line.chars.size())) {
                next.chars.assign(line.chars.begin() + lastBreak + 1, line.chars.end());
                line.chars.resize(size_t(lastBreak + 1));
            }
            while (!line.chars.empty() && line.chars.back().cp == ' ') {
                line.chars.pop_back();
            }
            // Characters were moved and trimmed, so both widths are summed afresh; alignment
            // depends on them.
            line.width = 0;
            for (const Char& k : line.chars) {
                line.width += Advance(k.cp, style);
            }
            for (const Char& k : next.chars) {
                next.width += Advance(k.cp, style);
            }
            lines.push_back(std::move(next));
            lastBreak = -1;
        }
        Line& cur = lines.back();
        if (cur.chars.empty() && c.cp == ' ' && lines.size() > 1 && maxWidth > 0) {
            continue;  // A wrapped line does not start with the space it wrapped at.
        }
        cur.chars.push_back(c);
        cur.width += adv;
        if (c.cp == ' ' || IsCjk(c.cp)) {
            lastBreak = static_cast<int>(cur.chars.size()) - 1;
        } else if (cur.chars.size() >= 2 && IsCjk(cur.chars[cur.chars.size() - 2].cp)) {
            lastBreak = static_cast<int>(cur.chars.size()) - 2;
        }
    }
    return lines;
}

}  // namespace

bool TextLayout::HasFont() {
    return FontLibrary::Get().Available();
}

float TextLayout::LineHeight(const TextStyle& style) {
    return FontMetrics(style).lineHeight;
}

Vec2 TextLayout::Measure(std::string_view text, const TextStyle& style, float maxWidth) {
    std::vector<Line> lines = BreakLines(Decode(text, style), style, maxWidth);
    float width = 0;
    for (const Line& l : lines) {
        width = std::max(width, l.width);
    }
    return {width, float(lines.size()) * LineHeight(style)};
}

float TextLayout::PreferredWidth(std::string_view text, const TextStyle& style) {
    return Measure(text, style).x;
}

// Breaks the text, finds the top of the block from the alignment, then walks every line once per
// layer. Coordinates are y up, so lines go down by subtracting. Glyphs may fall outside the box,
// as nothing is clipped here.
TextLayoutResult TextLayout::Layout(std::string_view text, const TextStyle& style, UiRect box) {
    TextLayoutResult out;
    std::vector<Line> lines = BreakLines(Decode(text, style), style, style.wrap ? box.width : 0);
    Metrics m = FontMetrics(style);
    out.lineCount = static_cast<int>(lines.size());
    for (const Line& l : lines) {
        out.size.x = std::max(out.size.x, l.width);
    }
    out.size.y = float(lines.size()) * m.lineHeight;
    // The size and line count are already filled in, so callers can still lay out around the text.
    if (!HasFont()) {
        return out;
    }
    // Alignment values run row by row: 5 gives column 2 and row 1, middle right.
    int column = static_cast<int>(style.align) % 3;  // 0 left, 1 centre, 2 right.
    int row = static_cast<int>(style.align) / 3;     // 0 upper, 1 middle, 2 lower.
    // For a box from y = 0 to 100 and text 40 high, the block's top is at 100, 70 or 40.
    float blockTop = row == 0   ? box.y + box.height
                     : row == 1 ? box.y + box.height * 0.5f + out.size.y * 0.5f
                                : box.y + out.size.y;
    int px = PixelSize(style);
    int outline = std::max(0, static_cast<int>(std::lround(style.outlineWidth)));
    const float inv = 1.0f / float(detail::GlyphAtlas::kSize);
    FontLibrary& lib = FontLibrary::Get();

    // One pass per layer so every shadow lies under every outline, and every outline under every fill.
    struct Layer {
        int outlinePx;
        Vec2 offset;
        bool useRunColor;
        Color color;
    };
    std::vector<Layer> layers;
    if (style.shadowColor.a > 0) {
        // The shadow uses the outline width too, so it has the shape of the outlined text and not
        // of the bare fill.
        layers.push_back({outline, style.shadowOffset, false, style.shadowColor});
    }
    if (outline > 0) {
        layers.push_back({outline, {0, 0}, false, style.outlineColor});
    }
    layers.push_back({0, {0, 0}, true, style.color});

    for (const Layer& layer : layers) {
        for (size_t li = 0; li < lines.size(); ++li) {
            const Line& line = lines[li];
            float penX = column == 0   ? box.x
                         : column == 1 ? box.x + (box.width - line.width) * 0.5f
                                       : box.x + box.width - line.width;
            // Whole pixels keep glyphs crisp under linear filtering.
            penX = std::round(penX);
            // With a block top of 100, line height 24 and ascent 18, the baselines are 82 and 58.
            float baseline = std::round(blockTop - float(li) * m.lineHeight - m.ascent);
            for (const Char& c : line.chars) {
                const GlyphInfo& g = lib.Glyph(c.cp, px, style.bold, layer.outlinePx);
                if (g.width > 0) {
                    PlacedGlyph pg;
                    // The rectangle starts at the ink's bottom edge: maxY 14 with height 18 puts
                    // it 4 below the baseline, as for a descender.
                    pg.rect = {penX + float(g.minX) + layer.offset.x,
                               baseline + float(g.maxY - g.height) + layer.offset.y, float(g.width),
                               float(g.height)};
                    pg.u0 = float(g.atlasX) * inv;
                    // Atlas rows run downward, so v0 is the top of the glyph although the
                    // rectangle's y is its bottom.
                    pg.v0 = float(g.atlasY) * inv;
                    pg.u1 = float(g.atlasX + g.width) * inv;
                    pg.v1 = float(g.atlasY + g.height) * inv;
                    Color col = layer.useRunColor ? c.color : layer.color;
                    if (!layer.useRunColor) {
                        // Shadow and outline fade along with the text, so a half transparent run
                        // does not keep a solid outline.
                        col.a *= c.color.a;
                    }
                    pg.color = col;
                    out.glyphs.push_back(pg);
                }
                // Each layer advances by the plain glyph, which keeps shadow, outline and fill
                // lined up. The reference g is no longer used here, as this call may clear the
                // cache.
                penX += lib.Glyph(c.cp, px, style.bold, 0).advance;
            }
        }
    }
    return out;
}

// Keeps a stack of colours with baseColor at the bottom, which is never popped.
// "<color=#FF0000>Hi</color> you" gives "Hi" in red and " you" in the base colour. Tags nest, and
// a colour left open lasts to the end of the text. Anything else in angle brackets, a bad colour
// value included, stays as literal text.
std::vector<TextRun> TextLayout::ParseRichText(std::string_view text, Color baseColor) {
    std::vector<TextRun> runs;
    std::vector<Color> stack{baseColor};
    std::string current;
    auto flush = [&] {
        if (!current.empty()) {
            // Takes the colour on top of the stack, so flush has to run before each push or pop.
            runs.push_back({std::move(current), stack.back()});
            current.clear();
        }
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                if (tag.rfind("color=", 0) == 0) {
                    std::string_view value = tag.substr(6);
                    // Quotes are optional but must match; the length check keeps a lone quote from
                    // being paired with itself.
                    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
                        value.back() == value.front()) {
                        value = value.substr(1, value.size() - 2);
                    }
                    if (auto c = Color::FromHex(value)) {
                        flush();
                        stack.push_back(*c);
                        i = close + 1;
                        continue;
                    }
                } else if (tag == "/color" && stack.size() > 1) {
                    flush();
                    stack.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        current += text[i];
        ++i;
    }
    flush();
    return runs;
}

std::string TextLayout::StripRichText(std::string_view text) {
    std::string out;
    // Uses the same parser as drawing, so exactly the tags that Layout would hide are removed; the
    // colour passed in does not matter.
    for (const TextRun& run : ParseRichText(text, Color::White())) {
        out += run.text;
    }
    return out;
}

}  // namespace eng
