// Draws all of the program's own artwork at build time, so that no picture has to be kept in the
// repository:
//   ArtGenerator embedded <list.txt> <out.cpp>   the pictures compiled into the program, as C++ tables
//   ArtGenerator pack <out folder>               the pictures of the resource pack, one folder per pack
// Everything is drawn from fixed seeds, so two runs give the same bytes.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
//==============================================================================
// Noise. Lattice values come from a hash, and the lattice wraps with the picture's period so
// that textures meant for tiling ("_t") join without a seam.

uint32_t hash3 (uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float lattice (int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (float) (hash3 ((uint32_t) x, (uint32_t) y, seed) & 0xFFFFFF) / (float) 0xFFFFFF * 2.0f - 1.0f;
}

float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise at (u, v) in lattice units, periodic in both directions with `period` cells.
float valueNoise (float u, float v, int period, uint32_t seed)
{
    const int x0 = (int) std::floor (u), y0 = (int) std::floor (v);
    const float fx = smooth (u - (float) x0), fy = smooth (v - (float) y0);
    const float a = lattice (x0, y0, period, seed), b = lattice (x0 + 1, y0, period, seed);
    const float c = lattice (x0, y0 + 1, period, seed), d = lattice (x0 + 1, y0 + 1, period, seed);
    return juce::jmap (fy, juce::jmap (fx, a, b), juce::jmap (fx, c, d));
}

// Fractal noise over the unit square (s, t in 0..1), seamless across its edges.
float fbm (float s, float t, int baseCells, int octaves, float persistence, uint32_t seed, bool ridged = false)
{
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o)
    {
        float n = valueNoise (s * (float) cells, t * (float) cells, cells, seed + (uint32_t) o * 101u);
        if (ridged)
            n = 1.0f - 2.0f * std::abs (n);
        sum += n * amp;
        norm += amp;
        amp *= persistence;
        cells *= 2;
    }
    return sum / norm;
}

struct Rng
{
    explicit Rng (uint32_t s) : state (s * 2654435761u + 1u) {}
    float next() { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / (float) (1u << 24); }
    float range (float a, float b) { return a + (b - a) * next(); }
    uint32_t state;
};

//==============================================================================
// Pixel helpers on a float field that becomes a grey or tinted picture.

struct Field
{
    Field (int w, int h) : width (w), height (h), v ((size_t) (w * h), 0.0f) {}
    float& at (int x, int y) { return v[(size_t) (y * width + x)]; }
    int width, height;
    std::vector<float> v;

    void normalise (float lo, float hi)
    {
        float mn = 1e9f, mx = -1e9f;
        for (float f : v) { mn = std::min (mn, f); mx = std::max (mx, f); }
        const float span = mx > mn ? mx - mn : 1.0f;
        for (float& f : v) f = lo + (f - mn) / span * (hi - lo);
    }
};

// Soft fibres: short random strokes added along their length, wrapping at the edges.
void addFibres (Field& f, int count, float length, float strength, uint32_t seed)
{
    Rng rng (seed);
    for (int i = 0; i < count; ++i)
    {
        float x = rng.range (0, (float) f.width), y = rng.range (0, (float) f.height);
        float angle = rng.range (0, juce::MathConstants<float>::twoPi);
        const float len = length * rng.range (0.4f, 1.2f);
        const float s = strength * rng.range (-1.0f, 1.0f);
        for (float t = 0; t < len; t += 0.7f)
        {
            angle += rng.range (-0.08f, 0.08f);
            x += std::cos (angle) * 0.7f;
            y += std::sin (angle) * 0.7f;
            const int ix = ((int) x % f.width + f.width) % f.width;
            const int iy = ((int) y % f.height + f.height) % f.height;
            f.at (ix, iy) += s;
        }
    }
}

// Crumpled paper: each fold is a sharp ridge or valley along a random line, over a gently faceted
// surface.
void addCreases (Field& f, int folds, uint32_t seed)
{
    Rng rng (seed);
    for (int i = 0; i < folds; ++i)
    {
        const float angle = rng.range (0, juce::MathConstants<float>::pi);
        const float nx = std::cos (angle), ny = std::sin (angle);
        const float d = rng.range (0.0f, 1.0f) * (std::abs (nx) + std::abs (ny));
        const float a = rng.range (-1.0f, 1.0f) * (i < folds / 4 ? 1.0f : 0.5f);
        const float width = rng.range (0.002f, 0.012f);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
            {
                const float dist = (float) x / (float) f.width * nx + (float) y / (float) f.height * ny - d;
                f.at (x, y) += a * (0.15f * std::abs (dist) + 0.35f * std::exp (-std::abs (dist) / width));
            }
    }
}

void addGrain (Field& f, float amount, uint32_t seed)
{
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.at (x, y) += amount * ((float) (hash3 ((uint32_t) x, (uint32_t) y, seed) & 0xFFFF) / 65535.0f - 0.5f);
}

juce::Image toImage (const Field& f, juce::Colour dark, juce::Colour light)
{
    juce::Image img (juce::Image::RGB, f.width, f.height, false);
    juce::Image::BitmapData bd (img, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            bd.setPixelColour (x, y, dark.interpolatedWith (light, juce::jlimit (0.0f, 1.0f, f.v[(size_t) (y * f.width + x)])));
    return img;
}

//==============================================================================
// Papers and textures.

enum class Paper { limestone, parchment, newsprint, canvas, rough, laid, watercolour, crinkle, scrapbook };

juce::Image makePaper (Paper kind, int size, uint32_t seed, juce::Colour dark = juce::Colours::black, juce::Colour light = juce::Colours::white)
{
    Field f (size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float s = (float) x / (float) size, t = (float) y / (float) size;
            float n = 0.0f;
            switch (kind)
            {
                case Paper::limestone:   n = fbm (s, t, 8, 6, 0.55f, seed) + 0.35f * fbm (s, t, 32, 3, 0.5f, seed + 7); break;
                case Paper::parchment:   n = fbm (s, t, 4, 6, 0.6f, seed) + 0.2f * fbm (s, t, 16, 4, 0.5f, seed + 3, true); break;
                case Paper::newsprint:   n = 0.3f * fbm (s, t, 16, 4, 0.5f, seed); break;
                case Paper::canvas:      n = 0.5f * std::sin (s * juce::MathConstants<float>::twoPi * 96.0f) * std::sin (t * juce::MathConstants<float>::twoPi * 96.0f)
                                             + 0.4f * fbm (s, t, 16, 3, 0.5f, seed); break;
                case Paper::rough:       n = fbm (s, t, 16, 5, 0.65f, seed, true); break;
                case Paper::laid:        n = 0.35f * std::sin (t * juce::MathConstants<float>::twoPi * 64.0f) + 0.6f * fbm (s, t, 8, 5, 0.5f, seed); break;
                case Paper::watercolour: n = fbm (s, t, 4, 7, 0.62f, seed) + 0.5f * fbm (s, t, 8, 4, 0.5f, seed + 9, true); break;
                case Paper::crinkle:     n = 0.15f * fbm (s, t, 8, 4, 0.5f, seed + 5); break;
                case Paper::scrapbook:   n = fbm (s, t, 4, 6, 0.55f, seed); break;
            }
            f.at (x, y) = n;
        }

    if (kind == Paper::crinkle)
        addCreases (f, 40, seed + 17);
    if (kind != Paper::canvas && kind != Paper::crinkle)
        addFibres (f, size * size / 180, (float) size / 14.0f, 0.12f, seed + 11);
    addGrain (f, kind == Paper::newsprint ? 0.35f : 0.12f, seed + 13);

    const bool crinkle = kind == Paper::crinkle;
    f.normalise (crinkle ? 0.0f : 0.3f, 1.0f);
    return toImage (f, dark, light);
}

//==============================================================================
// Shapes: white where the shape is, black elsewhere.

juce::Image makeMask (int w, int h, const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& draw)
{
    juce::Image img (juce::Image::RGB, w, h, true);
    juce::Graphics g (img);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    draw (g, img.getBounds().toFloat());
    return img;
}

juce::Path starPath (juce::Rectangle<float> r, int points, float innerRatio)
{
    juce::Path p;
    p.addStar (r.getCentre(), points, r.getWidth() * 0.5f * innerRatio, r.getWidth() * 0.5f, 0.0f);
    return p;
}

juce::Path heartPath (juce::Rectangle<float> r)
{
    juce::Path p;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    p.startNewSubPath (x + w * 0.5f, y + h * 0.95f);
    p.cubicTo (x - w * 0.1f, y + h * 0.5f, x + w * 0.1f, y - h * 0.05f, x + w * 0.5f, y + h * 0.25f);
    p.cubicTo (x + w * 0.9f, y - h * 0.05f, x + w * 1.1f, y + h * 0.5f, x + w * 0.5f, y + h * 0.95f);
    p.closeSubPath();
    return p;
}

// A jigsaw piece: a square with a knob or a socket on each side (+1 knob, -1 socket, 0 flat).
juce::Path puzzlePath (juce::Rectangle<float> r, const int sides[4])
{
    const float s = std::min (r.getWidth(), r.getHeight()) / 1.6f;
    const juce::Point<float> o = r.getCentre() - juce::Point<float> (s * 0.5f, s * 0.5f);
    const juce::Point<float> corners[4] = { o, o + juce::Point<float> (s, 0), o + juce::Point<float> (s, s), o + juce::Point<float> (0, s) };
    juce::Path p;
    p.startNewSubPath (corners[0]);
    for (int i = 0; i < 4; ++i)
    {
        const auto a = corners[i], b = corners[(i + 1) % 4];
        const auto d = (b - a) / s;                        // unit direction
        const juce::Point<float> n (d.y, -d.x);            // outward normal
        if (sides[i] != 0)
        {
            const float k = (float) sides[i] * s;
            auto at = [&] (float along, float out) { return a + d * (along * s) + n * (out * k); };
            p.lineTo (at (0.38f, 0.0f));
            p.cubicTo (at (0.42f, 0.08f), at (0.30f, 0.26f), at (0.50f, 0.27f));
            p.cubicTo (at (0.70f, 0.26f), at (0.58f, 0.08f), at (0.62f, 0.0f));
        }
        p.lineTo (b);
    }
    p.closeSubPath();
    return p;
}

//==============================================================================
// Decorative edges: white inside the tile, black where the edge is cut away; the picture's height
// spans the depth of the edge, its width one repeat along the side.

juce::Image makeBorder (int w, int h, const std::function<float (float)>& profile)
{
    juce::Image img (juce::Image::RGB, w, h, false);
    for (int x = 0; x < w; ++x)
    {
        const float cut = juce::jlimit (0.0f, 1.0f, profile ((float) x / (float) w)) * (float) h;
        for (int y = 0; y < h; ++y)
        {
            const float a = juce::jlimit (0.0f, 1.0f, (float) y + 0.5f - cut);
            img.setPixelAt (x, y, juce::Colour::greyLevel (a));
        }
    }
    return img;
}

//==============================================================================
// Interface pictures, drawn from their names: a face for buttons, bars and panels and a glyph
// chosen by the words in the name.

bool has (const juce::String& name, const char* word) { return name.containsIgnoreCase (word); }

struct Look
{
    juce::Colour face, glyph;
    bool active;
};

Look lookFor (const juce::String& name)
{
    const bool active = has (name, "active") || has (name, "_down") || has (name, "-down") || has (name, "pressed") || has (name, "selected");
    const bool hover = has (name, "hover");
    const bool disabled = has (name, "disabled") || has (name, "inactive") || has (name, "grey");
    juce::Colour accent = has (name, "cyan") || has (name, "blu") || has (name, "Blue") ? juce::Colour (0xff2aa7d8) : juce::Colour (0xff3d8fd1);
    if (has (name, "blk") || has (name, "black"))
        accent = juce::Colour (0xff2b2b2f);
    Look look { juce::Colour (0xff4a4d53), juce::Colour (0xffdadde2), active && ! has (name, "inactive") };
    if (look.active) { look.face = accent; look.glyph = juce::Colours::white; }
    if (hover)       { look.face = look.face.brighter (0.25f); look.glyph = juce::Colours::white; }
    if (disabled)    { look.face = juce::Colour (0xff6c6f74); look.glyph = juce::Colour (0xffa8abb0); }
    return look;
}

void drawArrow (juce::Graphics& g, juce::Rectangle<float> r, float angle)
{
    juce::Path p;
    p.addTriangle (0.0f, -0.5f, 0.45f, 0.3f, -0.45f, 0.3f);
    p.applyTransform (juce::AffineTransform::rotation (angle).scaled (r.getWidth() * 0.8f, r.getHeight() * 0.8f)
                          .translated (r.getCentreX(), r.getCentreY()));
    g.fillPath (p);
}

void drawGlyph (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> r)
{
    const float w = r.getWidth(), stroke = std::max (1.5f, w * 0.1f);
    const auto c = r.getCentre();
    const float pi = juce::MathConstants<float>::pi;

    if (has (name, "arrow") || has (name, "scroll"))
    {
        float angle = 0.0f;
        if (has (name, "right") || has (name, "arrowR") || name.endsWithIgnoreCase ("R")) angle = pi * 0.5f;
        if (has (name, "left") || has (name, "arrowL")) angle = -pi * 0.5f;
        if (has (name, "down")) angle = pi;
        if (has (name, "up")) angle = 0.0f;
        drawArrow (g, r, angle);
    }
    else if (has (name, "close") || has (name, "delete") || has (name, "clear") || has (name, "remove"))
    {
        g.drawLine (r.getX(), r.getY(), r.getRight(), r.getBottom(), stroke);
        g.drawLine (r.getRight(), r.getY(), r.getX(), r.getBottom(), stroke);
    }
    else if (has (name, "add") || has (name, "plus") || has (name, "clone") || has (name, "duplicate"))
    {
        g.fillRect (juce::Rectangle<float> (w, stroke).withCentre (c));
        g.fillRect (juce::Rectangle<float> (stroke, r.getHeight()).withCentre (c));
    }
    else if (has (name, "light") || has (name, "bulb") || has (name, "spotlight") || has (name, "brighten"))
    {
        g.fillEllipse (r.reduced (w * 0.28f));
        for (int i = 0; i < 8; ++i)
        {
            const float a = (float) i * pi / 4.0f;
            g.drawLine (c.x + std::cos (a) * w * 0.32f, c.y + std::sin (a) * w * 0.32f,
                        c.x + std::cos (a) * w * 0.5f, c.y + std::sin (a) * w * 0.5f, stroke * 0.6f);
        }
    }
    else if (has (name, "favorite") || has (name, "star") || has (name, "snowflake") || has (name, "holiday"))
    {
        g.fillPath (starPath (r, 5, 0.45f));
    }
    else if (has (name, "reset") || has (name, "undo") || has (name, "random") || has (name, "rotate") || has (name, "swap") || has (name, "restore"))
    {
        juce::Path p;
        p.addCentredArc (c.x, c.y, w * 0.4f, w * 0.4f, 0.0f, 0.3f, 2.0f * pi - 0.6f, true);
        g.strokePath (p, juce::PathStrokeType (stroke));
        drawArrow (g, juce::Rectangle<float> (w * 0.35f, w * 0.35f).withCentre ({ c.x, r.getY() + w * 0.1f }), pi * 0.5f);
    }
    else if (has (name, "flip") || has (name, "align") || has (name, "text") || has (name, "divider") || has (name, "line") || has (name, "bar"))
    {
        const bool vertical = has (name, "flip-v") || has (name, "Vert") || has (name, "divider");
        for (int i = 0; i < 3; ++i)
        {
            const float t = (float) (i + 1) / 4.0f;
            if (vertical) g.fillRect (juce::Rectangle<float> (r.getX() + w * t - stroke * 0.5f, r.getY(), stroke, r.getHeight()));
            else          g.fillRect (juce::Rectangle<float> (r.getX(), r.getY() + r.getHeight() * t - stroke * 0.5f, w * (i == 1 ? 0.7f : 1.0f), stroke));
        }
    }
    else if (has (name, "crop") || has (name, "grid") || has (name, "placement") || has (name, "select") || has (name, "lasso") || has (name, "tile") || has (name, "puzzle"))
    {
        g.drawRect (r.reduced (w * 0.1f), stroke * 0.6f);
        g.drawLine (c.x, r.getY(), c.x, r.getBottom(), stroke * 0.4f);
        g.drawLine (r.getX(), c.y, r.getRight(), c.y, stroke * 0.4f);
    }
    else if (has (name, "brush") || has (name, "eraser") || has (name, "smudge") || has (name, "dropper") || has (name, "edit") || has (name, "pan"))
    {
        juce::Path p;
        p.addRoundedRectangle (-0.12f, -0.5f, 0.24f, 0.8f, 0.08f);
        p.addEllipse (-0.14f, 0.3f, 0.28f, 0.22f);
        p.applyTransform (juce::AffineTransform::rotation (pi * 0.25f).scaled (w, w).translated (c.x, c.y));
        g.fillPath (p);
    }
    else if (has (name, "info") || has (name, "news") || has (name, "notify"))
    {
        g.fillEllipse (juce::Rectangle<float> (stroke * 1.4f, stroke * 1.4f).withCentre ({ c.x, r.getY() + w * 0.15f }));
        g.fillRect (juce::Rectangle<float> (stroke, r.getHeight() * 0.55f).withCentre ({ c.x, c.y + w * 0.15f }));
    }
    else if (has (name, "save") || has (name, "print") || has (name, "get") || has (name, "share") || has (name, "mail") || has (name, "send"))
    {
        g.drawRect (r.reduced (w * 0.12f), stroke * 0.6f);
        drawArrow (g, r.reduced (w * 0.25f), pi);
    }
    else if (has (name, "zoom") || has (name, "eye") || has (name, "show") || has (name, "focus") || has (name, "vignette"))
    {
        g.drawEllipse (r.reduced (w * 0.2f), stroke * 0.7f);
        g.fillEllipse (r.reduced (w * 0.38f));
    }
    else if (has (name, "lock"))
    {
        g.fillRect (r.withTrimmedTop (r.getHeight() * 0.45f).reduced (w * 0.15f, 0));
        g.drawEllipse (r.withTrimmedBottom (r.getHeight() * 0.4f).reduced (w * 0.25f, 0), stroke * 0.7f);
    }
    else if (has (name, "check_box") || has (name, "circle") || has (name, "dot"))
    {
        g.drawEllipse (r.reduced (w * 0.1f), stroke * 0.6f);
        if (has (name, "active"))
            g.fillEllipse (r.reduced (w * 0.3f));
    }
    else
    {
        // Anything else gets a small diamond, so that every picture shows something.
        juce::Path p;
        p.addTriangle (c.x, r.getY(), r.getRight(), c.y, c.x, r.getBottom());
        p.addTriangle (c.x, r.getY(), r.getX(), c.y, c.x, r.getBottom());
        g.fillPath (p);
    }
}

juce::Image makeInterfacePicture (const juce::String& name, int w, int h, bool opaque)
{
    juce::Image img (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, true);
    juce::Graphics g (img);
    const auto look = lookFor (name);
    const auto bounds = img.getBounds().toFloat();
    const float minSide = (float) std::min (w, h);

    if (has (name, "shadow"))
    {
        // Soft dark edges that panels lay under documents and lists.
        juce::ColourGradient grad (juce::Colours::black.withAlpha (0.45f), bounds.getCentre(), juce::Colours::transparentBlack,
                                   bounds.getTopLeft(), true);
        g.setGradientFill (grad);
        g.fillAll();
    }
    else if (has (name, "Background") || has (name, "bkgnd") || has (name, "panel") || has (name, "Wizard") || has (name, "Alert")
             || has (name, "brushed_metal") || has (name, "window") || has (name, "Tile") || has (name, "box_"))
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3c40), 0, 0, juce::Colour (0xff2a2b2e), 0, (float) h, false));
        g.fillAll();
        g.setColour (juce::Colour (0xff5a5d63));
        g.drawRect (bounds, std::max (1.0f, minSide * 0.02f));
        if (has (name, "drag") || has (name, "Wizard") || has (name, "Alert"))
        {
            g.setColour (juce::Colour (0xff8a8e96));
            drawGlyph (g, "add", bounds.withSizeKeepingCentre (minSide * 0.3f, minSide * 0.3f));
        }
    }
    else if (w > h * 2 || h > w * 2)
    {
        // Pieces of stretched bars, tabs and pills: a plain face with a light top edge.
        g.setGradientFill (juce::ColourGradient (look.face.brighter (0.15f), 0, 0, look.face.darker (0.2f), 0, (float) h, false));
        if (w > 3 * h / 2 && ! (has (name, "-l") || has (name, "_l") || has (name, "Left") || has (name, "-r") || has (name, "Right")))
            g.fillRoundedRectangle (bounds.reduced (1.0f), (float) h * 0.45f);
        else
            g.fillAll();
    }
    else
    {
        const bool face = has (name, "butn") || has (name, "button") || has (name, "Button") || has (name, "tab") || has (name, "segment");
        if (face)
        {
            g.setColour (look.face);
            g.fillRoundedRectangle (bounds.reduced (minSide * 0.06f), minSide * 0.2f);
        }
        g.setColour (face ? look.glyph : (look.active ? look.face.brighter (0.3f) : look.glyph));
        drawGlyph (g, name, bounds.reduced (minSide * 0.26f));
    }
    return img;
}

juce::Image makeAppIcon (int size)
{
    juce::Image img (juce::Image::ARGB, size, size, true);
    juce::Graphics g (img);
    const auto r = img.getBounds().toFloat().reduced ((float) size * 0.06f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d8fd1), r.getX(), r.getY(), juce::Colour (0xff1d3f7a), r.getRight(), r.getBottom(), false));
    g.fillRoundedRectangle (r, (float) size * 0.18f);
    // Three overlapping paper sheets.
    for (int i = 0; i < 3; ++i)
    {
        const auto sheet = r.reduced ((float) size * 0.22f).translated ((float) (i - 1) * (float) size * 0.07f, (float) (1 - i) * (float) size * 0.05f);
        g.setColour (juce::Colours::white.withAlpha (0.55f + 0.2f * (float) i));
        g.fillRect (sheet);
    }
    return img;
}

//==============================================================================

juce::MemoryBlock encode (const juce::Image& img, bool jpeg)
{
    juce::MemoryOutputStream out;
    if (jpeg)
    {
        juce::JPEGImageFormat format;
        format.setQuality (0.85f);
        format.writeImageToStream (img, out);
    }
    else
    {
        juce::PNGImageFormat format;
        format.writeImageToStream (img, out);
    }
    return out.getMemoryBlock();
}

bool writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == data)
        return true; // unchanged: keep the time stamp so that nothing rebuilds
    return file.replaceWithData (data.getData(), data.getSize());
}

// The name hash that selects a named resource: h = h * 31 + signed byte, wrapping in 32 bits.
uint32_t nameHash (const char* name)
{
    uint32_t h = 0;
    for (; *name != 0; ++name)
        h = h * 31u + (uint32_t) (int32_t) (signed char) *name;
    return h;
}

juce::String cEscape (const juce::String& s)
{
    return s.replace ("\\", "\\\\").replace ("\"", "\\\"");
}

int writeEmbedded (const juce::File& listFile, const juce::File& outFile)
{
    struct Entry { int table; bool jpeg; int w, h; juce::String name; juce::MemoryBlock data; };
    std::vector<Entry> entries;

    juce::StringArray lines;
    lines.addLines (listFile.loadFileAsString());
    for (auto& line : lines)
    {
        if (line.trim().isEmpty() || line.startsWith ("#"))
            continue;
        juce::StringArray f;
        f.addTokens (line, "\t", {});
        if (f.size() != 5)
        {
            std::fprintf (stderr, "bad line in %s: %s\n", listFile.getFullPathName().toRawUTF8(), line.toRawUTF8());
            return 1;
        }
        Entry e { f[0].getIntValue(), f[1] == "jpg", f[2].getIntValue(), f[3].getIntValue(), f[4], {} };
        juce::Image img = e.name == "icon_png" ? makeAppIcon (e.w) : makeInterfacePicture (e.name, e.w, e.h, e.jpeg);
        e.data = encode (img, e.jpeg);
        entries.push_back (std::move (e));
    }

    juce::MemoryOutputStream cpp;
    cpp << "// Generated by resources/ArtGenerator from resources/embedded_images.txt. Do not edit.\n"
        << "#include \"core/EmbeddedImageIndex.h\"\n\n#include <cstring>\n\nnamespace\n{\n";
    for (size_t i = 0; i < entries.size(); ++i)
    {
        cpp << "const unsigned char data" << (int) i << "[] = {";
        const auto* b = static_cast<const uint8_t*> (entries[i].data.getData());
        for (size_t k = 0; k < entries[i].data.getSize(); ++k)
        {
            if (k % 40 == 0) cpp << "\n";
            cpp << (int) b[k] << ",";
        }
        cpp << "};\n";
    }

    for (int table = 1; table <= 2; ++table)
    {
        cpp << "\nconst char* const names" << table << "[] = {\n";
        for (auto& e : entries) if (e.table == table) cpp << "    \"" << cEscape (e.name) << "\",\n";
        cpp << "};\nconst int sizes" << table << "[] = {\n";
        for (auto& e : entries) if (e.table == table) cpp << "    " << (int) e.data.getSize() << ",\n";
        cpp << "};\nconst unsigned char* const bytes" << table << "[] = {\n";
        for (size_t i = 0; i < entries.size(); ++i) if (entries[i].table == table) cpp << "    data" << (int) i << ",\n";
        cpp << "};\n";
    }
    cpp << "} // namespace\n\n";

    for (int table = 1; table <= 2; ++table)
        cpp << "void " << (table == 1 ? "registerEmbeddedImages" : "registerEmbeddedImagesExtra") << " (EmbeddedImageIndex& index)\n{\n"
            << "    for (size_t i = 0; i < sizeof (names" << table << ") / sizeof (names" << table << "[0]); ++i)\n"
            << "        index.add (names" << table << "[i], sizes" << table << "[i], bytes" << table << "[i]);\n}\n\n";

    cpp << "namespace BinaryData\n{\nconst char* getNamedResource (const char* resourceNameUTF8, int& numBytes)\n{\n"
        << "    numBytes = 0;\n    if (resourceNameUTF8 == nullptr)\n        return nullptr;\n"
        << "    uint32_t hash = 0;\n    for (const char* p = resourceNameUTF8; *p != 0; ++p)\n"
        << "        hash = hash * 31u + (uint32_t) (int32_t) (signed char) *p;\n\n    switch (hash)\n    {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].table == 0)
            cpp << "        case 0x" << juce::String::toHexString ((int) nameHash (entries[i].name.toRawUTF8())) << "u: numBytes = "
                << (int) entries[i].data.getSize() << "; return reinterpret_cast<const char*> (data" << (int) i << ");\n";
    cpp << "        default: break;\n    }\n    return nullptr;\n}\n} // namespace BinaryData\n";

    return writeFile (outFile, cpp.getMemoryBlock()) ? 0 : 1;
}

//==============================================================================
// The resource pack's pictures. Each pack is a folder; its thumbnail pack lists the same file names,
// so both sort into the same order.

struct PackWriter
{
    juce::File root;
    bool ok = true;

    void add (const juce::String& pack, const juce::String& file, const juce::Image& img, bool thumbnail)
    {
        const bool jpeg = file.endsWithIgnoreCase (".jpg");
        ok = writeFile (root.getChildFile (pack).getChildFile (file), encode (img, jpeg)) && ok;
        if (thumbnail)
        {
            const int t = 130;
            juce::Image thumb (juce::Image::RGB, t, t, true);
            juce::Graphics g (thumb);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (img, thumb.getBounds().toFloat(), juce::RectanglePlacement::centred);
            ok = writeFile (root.getChildFile ("Thumbnail_" + pack).getChildFile (file.upToLastOccurrenceOf (".", false, false) + ".png"),
                            encode (thumb, false)) && ok;
        }
    }

    void addText (const juce::String& pack, const juce::String& file, const juce::String& text)
    {
        ok = writeFile (root.getChildFile (pack).getChildFile (file), juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())) && ok;
    }
};

int writePack (const juce::File& outFolder)
{
    PackWriter w { outFolder };
    const int paperSize = 512;

    // Paper textures of the paper effects; the option is the texture strength in percent.
    struct PaperItem { const char* name; Paper kind; int strength; };
    const PaperItem papers[] = {
        { "limestone_t", Paper::limestone, 100 }, { "Parchment_Close_t", Paper::parchment, 90 },
        { "Canvas_t", Paper::canvas, 70 },         { "Rough_t", Paper::rough, 100 },
        { "Laid_t", Paper::laid, 80 },             { "Watercolor_t", Paper::watercolour, 100 },
        { "Newsprint_t", Paper::newsprint, 60 },   { "Fibre_t", Paper::scrapbook, 90 },
        { "Crumpled", Paper::crinkle, 120 },
    };
    juce::String options;
    uint32_t seed = 100;
    for (auto& p : papers)
    {
        w.add ("Paper_Texture_Maps", juce::String (p.name) + ".jpg", makePaper (p.kind, paperSize, seed++), true);
        options << p.name << " " << p.strength << "\n";
    }
    w.addText ("Paper_Texture_Maps", "_options.txt", options);

    for (int i = 1; i <= 21; ++i)
        w.add ("Crinkle_Maps", "Texture_" + juce::String (i) + ".jpg", makePaper (Paper::crinkle, paperSize, 200u + (uint32_t) i), false);

    w.add ("Generic_Shared_Content", "Newsprint_t.jpg", makePaper (Paper::newsprint, paperSize, 300), false);
    w.add ("RedirUrodov_Resources", "Texture04_t.jpg", makePaper (Paper::rough, paperSize, 301), false);

    // Coloured background papers.
    const juce::uint32 tints[][2] = {
        { 0xff8a7a5c, 0xfff3ead6 }, { 0xff6e5a3c, 0xffe8d4b0 }, { 0xff4d6070, 0xffd8e2ea }, { 0xff6a4a52, 0xfff0dde0 },
        { 0xff55624a, 0xffe2ead8 }, { 0xff7a6a40, 0xfff6ecc8 }, { 0xff3a3a3e, 0xffbdbdc2 }, { 0xff8a5a3a, 0xfff4dcc8 },
    };
    for (int i = 0; i < 8; ++i)
        w.add ("ScrapbookPapers", juce::String::formatted ("PaperTexture_%02d.jpg", i + 1),
               makePaper (i % 2 == 0 ? Paper::scrapbook : Paper::watercolour, paperSize, 400u + (uint32_t) i,
                          juce::Colour (tints[i][0]), juce::Colour (tints[i][1])), true);

    // Tile shapes: where the joiner and weave effects place tiles.
    const int shapeSize = 512;
    using Draw = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;
    const std::pair<const char*, Draw> shapes[] = {
        { "00_shape", [] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillRect (r.reduced (r.getWidth() * 0.05f)); } },
        { "01_circle", [] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillEllipse (r.reduced (r.getWidth() * 0.05f)); } },
        { "02_heart", [] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillPath (heartPath (r.reduced (r.getWidth() * 0.05f))); } },
        { "03_star", [] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillPath (starPath (r.reduced (r.getWidth() * 0.03f), 5, 0.45f)); } },
        { "04_diamond", [] (juce::Graphics& g, juce::Rectangle<float> r) {
              juce::Path p; const auto c = r.getCentre();
              p.addTriangle (c.x, r.getY(), r.getRight(), c.y, r.getX(), c.y);
              p.addTriangle (c.x, r.getBottom(), r.getRight(), c.y, r.getX(), c.y);
              g.fillPath (p); } },
        { "05_oval", [] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillEllipse (r.reduced (r.getWidth() * 0.05f, r.getHeight() * 0.22f)); } },
        { "06_hexagon", [] (juce::Graphics& g, juce::Rectangle<float> r) {
              juce::Path p; p.addPolygon (r.getCentre(), 6, r.getWidth() * 0.47f, 0.0f); g.fillPath (p); } },
        { "07_burst", [] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillPath (starPath (r.reduced (r.getWidth() * 0.03f), 12, 0.7f)); } },
    };
    for (auto& s : shapes)
        w.add ("Tile_Shapes", juce::String (s.first) + ".png", makeMask (shapeSize, shapeSize, s.second), true);

    // Jigsaw cut-outs of the rip effect.
    const int pieces[][4] = { { 1, -1, 1, -1 }, { -1, 1, -1, 1 }, { 1, 1, -1, -1 }, { 0, 1, -1, 1 }, { 1, 0, 1, -1 }, { 1, 1, 1, 1 } };
    for (int i = 0; i < 6; ++i)
        w.add ("Puzzle_Cutout", juce::String::formatted ("Puzzle_%02d.png", i + 1),
               makeMask (600, 600, [&] (juce::Graphics& g, juce::Rectangle<float> r) { g.fillPath (puzzlePath (r, pieces[i])); }), true);

    // Decorative tile edges; "0_Square" is the plain edge.
    const float tau = juce::MathConstants<float>::twoPi;
    const std::pair<const char*, std::function<float (float)>> borders[] = {
        { "0_Square", [] (float) { return 0.0f; } },
        { "1_Scallop", [tau] (float t) { return 1.0f - std::abs (std::sin (t * tau * 2.0f)); } },
        { "2_Zigzag", [] (float t) { const float u = std::fmod (t * 8.0f, 1.0f); return u < 0.5f ? u * 2.0f : 2.0f - u * 2.0f; } },
        { "3_Wave", [tau] (float t) { return 0.5f + 0.5f * std::sin (t * tau * 3.0f); } },
        { "4_Deckle", [] (float t) { return 0.3f + 0.7f * (0.5f + 0.5f * fbm (t, 0.5f, 16, 4, 0.6f, 77)); } },
        { "5_Stamp", [] (float t) { const float u = std::fmod (t * 10.0f, 1.0f) - 0.5f; return std::max (0.0f, 1.0f - 8.0f * u * u); } },
    };
    for (auto& b : borders)
        w.add ("Borders", juce::String (b.first) + ".png", makeBorder (256, 32, b.second), true);

    // Thumbnails of the layout kinds, in the order of the kinds.
    auto cells = [] (int cols, int rows, float cellAspect)
    {
        return [=] (juce::Graphics& g, juce::Rectangle<float> r) {
            const float cw = r.getWidth() / (float) cols, ch = r.getHeight() / (float) rows;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                {
                    auto cell = juce::Rectangle<float> (r.getX() + cw * (float) x, r.getY() + ch * (float) y, cw, ch).reduced (3.0f);
                    if (cellAspect > 0) cell = cell.withSizeKeepingCentre (cell.getWidth(), std::min (cell.getHeight(), cell.getWidth() / cellAspect));
                    g.fillRect (cell);
                }
        };
    };
    const std::pair<const char*, Draw> aspects[] = {
        { "0_square", cells (3, 3, 1.0f) }, { "1_wide", cells (3, 4, 1.5f) }, { "2_tall", cells (4, 2, 0.8f) },
        { "3_column", cells (1, 4, 0.0f) }, { "4_row", cells (4, 1, 0.0f) },
    };
    for (auto& a : aspects)
        w.add ("Thumbnail_Aspect_Shapes", juce::String (a.first) + ".png", makeMask (130, 130, a.second), false);
    const std::pair<const char*, Draw> strips[] = {
        { "0_rows", cells (1, 5, 0.0f) }, { "1_columns", cells (5, 1, 0.0f) },
        { "2_rays", [tau] (juce::Graphics& g, juce::Rectangle<float> r) {
              const auto c = r.getCentre();
              for (int i = 0; i < 8; ++i)
              {
                  juce::Path p;
                  const float a0 = (float) i * tau / 8.0f, a1 = a0 + tau / 16.0f;
                  p.addTriangle (c.x, c.y, c.x + std::cos (a0) * 64.0f, c.y + std::sin (a0) * 64.0f, c.x + std::cos (a1) * 64.0f, c.y + std::sin (a1) * 64.0f);
                  g.fillPath (p);
              } } },
    };
    for (auto& s : strips)
        w.add ("Thumbnail_Aspect_Shapes_Strips", juce::String (s.first) + ".png", makeMask (130, 130, s.second), false);

    return w.ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && juce::String (argv[1]) == "embedded")
        return writeEmbedded (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                              juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    if (argc == 3 && juce::String (argv[1]) == "pack")
        return writePack (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    std::fprintf (stderr, "usage: %s embedded <list.txt> <out.cpp> | pack <out folder>\n", argv[0]);
    return 2;
}
