/*
 * Converts points between world space and window pixels, draws the axis cross and draws the
 * information boxes of the document's picked points and lines. Each box starts in DrawInfoBox,
 * which projects the anchor, works out the leader in window pixels and draws it. LayoutInfoBox
 * then takes the corners from InfoBox::LayOut, writes them into the pick's record and draws
 * shadow, body and text in that order. Window positions are unprojected to world vertices before
 * each primitive opens, because the matrices are read with glGet, which is not allowed between
 * begin and end.
 */
#include "view/VornalApplicationView.h"

#include "document/VornalApplicationDoc.h"
#include "view/twGLText.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>

namespace {

using Point = CVornalApplicationView::Point;

void Vertex(const Point& p) {
    glVertex3f(p.x, p.y, p.z);
}

void Colour(const InfoBoxColor& colour) {
    glColor4f(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
}

// The boxes' blending: the reversed pair, so that a small alpha covers most of what lies behind.
void BlendAsStyled(const InfoBoxStyle& style) {
    if (style.blend) {
        glEnable(GL_BLEND);
        // With this pair the result is the source times one minus alpha plus the background times
        // alpha: an alpha of 0.2 gives 80 percent box colour and keeps 20 percent of the
        // background.
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

// The current viewport as x, y, width and height, in the form InfoBox::LayOut takes it.
std::array<int, 4> Viewport() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return {viewport[0], viewport[1], viewport[2], viewport[3]};
}

// A snapshot of the modelview and projection matrices and the viewport, read when constructed;
// Project and UnProject build one per call, so each uses the matrices current at that moment and
// must not run inside a primitive.
struct Matrices {
    std::array<GLdouble, 16> modelview{};
    std::array<GLdouble, 16> projection{};
    std::array<GLint, 4> viewport{};

    Matrices() {
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
        glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
        glGetIntegerv(GL_VIEWPORT, viewport.data());
    }
};

} // namespace

// ---- Conversions ----

// A matrix that cannot be inverted leaves the point at the origin: nothing sensible can be drawn then,
// and the frame must not fail for it.
Point CVornalApplicationView::Project(const Point& world) const {
    const Matrices m;
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    if (gluProject(world.x, world.y, world.z, m.modelview.data(), m.projection.data(), m.viewport.data(), &x,
                   &y, &z) != GL_TRUE) {
        return {};
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

Point CVornalApplicationView::UnProject(const Point& window) const {
    const Matrices m;
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    if (gluUnProject(window.x, window.y, window.z, m.modelview.data(), m.projection.data(), m.viewport.data(),
                     &x, &y, &z) != GL_TRUE) {
        return {};
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// ---- Axis cross ----

void CVornalApplicationView::DrawCoordinateSystem() {
    if (document_ == nullptr || !document_->GetShowCoordinates()) {
        return;
    }
    // Tick marks every 10 units out to 40 on both sides of each axis, each a 2-unit stroke across
    // its axis.
    constexpr std::array<float, 8> Ticks = {10, 20, 30, 40, -10, -20, -30, -40};
    const auto line = [](Point a, Point b) {
        Vertex(a);
        Vertex(b);
    };
    // All three axes go into one line primitive of vertex pairs: x red, y green, z blue, with the
    // colour changing between pairs.
    BeginPrimitive(GL_LINES);
    glColor3f(1.0f, 0.2f, 0.2f);
    line({-50, 0, 0}, {50, 0, 0});
    for (float x : Ticks) {
        line({x, 0, 1}, {x, 0, -1});
    }
    // Two crossing strokes from 55 to 59 beyond the end of the x axis draw the letter X.
    line({55, 0, 2}, {59, 0, -2});
    line({55, 0, -2}, {59, 0, 2});
    // Two strokes from 48 meeting at 50 form the arrowhead.
    line({48, 0, 2}, {50, 0, 0});
    line({48, 0, -2}, {50, 0, 0});

    glColor3f(0.2f, 1.0f, 0.2f);
    line({0, -50, 0}, {0, 50, 0});
    for (float y : Ticks) {
        line({0, y, 1}, {0, y, -1});
    }
    line({0, 55, 2}, {0, 57, 0});
    line({0, 59, 2}, {0, 57, 0});
    line({0, 57, 0}, {0, 57, -2});
    line({0, 48, 2}, {0, 50, 0});
    line({0, 48, -2}, {0, 50, 0});

    glColor3f(0.2f, 0.2f, 1.0f);
    line({0, 0, -50}, {0, 0, 50});
    for (float z : Ticks) {
        line({0, 1, z}, {0, -1, z});
    }
    line({0, 0, 57}, {0, 4, 57});
    line({0, 4, 57}, {0, 0, 53});
    line({0, 0, 53}, {0, 4, 53});
    line({0, 2, 48}, {0, 0, 50});
    line({0, -2, 48}, {0, 0, 50});
    EndPrimitive();
}

// ---- Information boxes ----

void CVornalApplicationView::DrawPointInfos() {
    if (document_ == nullptr) {
        return;
    }
    // Numbering follows the position in the list and is worked out anew on each draw, so removing
    // a pick renumbers the ones after it.
    int index = 0;
    for (PickedPointInfo& point : document_->m_pickedPoints) {
        DrawInfoBox(point.position, point.normal, point.boxOffset, InfoBoxStyle(),
                    InfoBox::PointText(index++, point), point.boxMinimum, point.boxMaximum);
    }
}

void CVornalApplicationView::DrawLineInfos() {
    if (document_ == nullptr) {
        return;
    }
    int index = 0;
    for (PickedLineInfo& line : document_->m_pickedLines) {
        // A line's box hangs from the segment's middle, with its leader running the way world +z
        // points on the screen.
        const Point middle = (line.start + line.end) * 0.5f;
        DrawInfoBox(middle, {0.0f, 0.0f, 1.0f}, line.boxOffset, InfoBoxStyle(),
                    InfoBox::LineText(index++, line), line.boxMinimum, line.boxMaximum);
    }
}

void CVornalApplicationView::DrawInfoBox(const Point& anchor, const Point& direction, const Point& offset,
                                         const InfoBoxStyle& style, const misc::twstring& text,
                                         Point& boxMinimum, Point& boxMaximum) {
    // Texturing and lighting are switched off so that leader, box and text come out in flat
    // colours; they stay off afterwards.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);

    const Point a = Project(anchor);
    const Point towards = InfoBox::LeaderDirection(a, Project(anchor + direction));
    // The marker sits half the style's marker offset from the anchor, in window pixels: a marker
    // offset of 10 puts it 5 pixels away.
    const Point marker = UnProject(a + towards * (style.markerOffset / 2.0f));
    // The leader ends at p, which is the leader length along the same direction plus the record's
    // offset, both in window pixels, so the offset moves the box and the leader's end together.
    const Point p = a + towards * style.leaderLength + offset;
    DrawInfoBoxLeader(style, marker, p);

    const std::vector<misc::twstring> lines = InfoBox::Lines(text);
    // Text without lines draws only the leader and leaves the record's box corners as they were.
    if (!lines.empty()) {
        LayoutInfoBox(p, lines, style, boxMinimum, boxMaximum);
    }
}

void CVornalApplicationView::DrawInfoBoxLeader(const InfoBoxStyle& style, const Point& marker,
                                               const Point& p) {
    BlendAsStyled(style);
    const Point q = UnProject(p);
    // Unlike the box, the marker and the leader keep the depth test, so nearer geometry hides
    // them.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    Colour(style.frame);
    glPointSize(6.0f);
    BeginPrimitive(GL_POINTS);
    Vertex(marker);
    EndPrimitive();
    glLineWidth(1.0f);
    BeginPrimitive(GL_LINES);
    Vertex(marker);
    Vertex(q);
    EndPrimitive();
}

void CVornalApplicationView::LayoutInfoBox(const Point& p, const std::vector<misc::twstring>& lines,
                                           const InfoBoxStyle& style, Point& boxMinimum, Point& boxMaximum) {
    const InfoBox::Corners corners = InfoBox::LayOut(p, lines, style, Viewport());
    boxMinimum = corners.lowerLeft;
    boxMaximum = corners.upperRight;
    DrawInfoBoxShadow(corners.lowerLeft, corners.lowerRight, corners.upperRight, style);
    DrawInfoBoxBody(style, corners);
    DrawInfoBoxText(corners.lowerLeft, lines, style);
}

// Under the reversed blend, the shadow darkens the background by 40 percent along the box and fades
// to nothing at its outer edge.
void CVornalApplicationView::DrawInfoBoxShadow(const Point& lowerLeft, const Point& lowerRight,
                                               const Point& upperRight, const InfoBoxStyle& style) {
    if (!style.shadow) {
        return;
    }
    const float s = style.shadowWidth;
    const float alpha = style.text.Alpha();
    const std::array<float, 3> k = style.text.Rgb();
    // Matrices cannot be read between begin and end: the vertices go to world space first.
    struct ShadowVertex {
        Point world;
        float alpha;
    };
    const auto inner = [&](float x, float y) {
        // Under the reversed blend the alpha is the share of the background kept: a text alpha of
        // 0.2 gives the inner edges 0.6, a 40 percent darkening, and the outer edges 1.0, which
        // leaves the background untouched.
        return ShadowVertex{UnProject({x, y, lowerLeft.z}), alpha + (1.0f - alpha) / 2.0f};
    };
    const auto outer = [&](float x, float y) { return ShadowVertex{UnProject({x, y, lowerLeft.z}), 1.0f}; };
    const Point& ll = lowerLeft;
    const Point& lr = lowerRight;
    const Point& ur = upperRight;
    // The bands along the right and the bottom edge, then the ends of the right band's top and the
    // bottom band's left.
    const std::array<ShadowVertex, 8> quads = {
        outer(lr.x + s, lr.y - s), outer(ur.x + s, ur.y),     inner(ur.x, ur.y - s), inner(lr.x, lr.y),
        outer(ll.x, ll.y - s),     outer(lr.x + s, lr.y - s), inner(lr.x, lr.y),     inner(ll.x + s, ll.y)};
    const std::array<ShadowVertex, 6> triangles = {inner(ur.x, ur.y - s), outer(ur.x + s, ur.y),
                                                   outer(ur.x, ur.y),     outer(ll.x, ll.y),
                                                   outer(ll.x, ll.y - s), inner(ll.x + s, ll.y)};
    const auto draw = [&](unsigned mode, const auto& vertices) {
        BeginPrimitive(mode);
        for (const ShadowVertex& v : vertices) {
            glColor4f(k[0], k[1], k[2], v.alpha);
            Vertex(v.world);
        }
        EndPrimitive();
    };

    // The shadow blends the reversed way whatever the style asks for, draws over the scene without
    // writing depth, and sets fill mode because the previous box's outline left the polygon mode
    // at lines.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthFunc(GL_ALWAYS);
    draw(GL_QUADS, quads);
    draw(GL_TRIANGLES, triangles);
}

// The outline's polygon mode stays set: the overlay pass pops it with everything else.
void CVornalApplicationView::DrawInfoBoxBody(const InfoBoxStyle& style, const InfoBox::Corners& corners) {
    const std::array<Point, 4> quad = {UnProject(corners.upperLeft), UnProject(corners.lowerLeft),
                                       UnProject(corners.lowerRight), UnProject(corners.upperRight)};
    BlendAsStyled(style);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthFunc(GL_ALWAYS);
    // The box is drawn over everything, yet it writes its depth.
    glDepthMask(GL_TRUE);
    const auto drawQuad = [&](const InfoBoxColor& colour) {
        Colour(colour);
        BeginPrimitive(GL_QUADS);
        for (const Point& corner : quad) {
            Vertex(corner);
        }
        EndPrimitive();
    };
    drawQuad(style.fill);
    glLineWidth(1.0f);
    // The same quad drawn again in line mode gives the frame.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    drawQuad(style.frame);
}

void CVornalApplicationView::DrawInfoBoxText(const Point& lowerLeft, const std::vector<misc::twstring>& lines,
                                             const InfoBoxStyle& style) {
    const Point corner = Project(UnProject(lowerLeft));
    // The first line starts highest: with three lines it sits the margin plus two line heights
    // above the lower corner, and each following line is one height lower; the caller never passes
    // an empty list here.
    Point at{corner.x + style.margin,
             corner.y + style.margin + InfoBox::LineHeight * static_cast<float>(lines.size() - 1), corner.z};
    // Only whether blending is on is set here; when it is on, the function stays the reversed pair
    // that the body set.
    if (style.blend) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    const twGLText text;
    const std::array<float, 3> rgb = style.text.Rgb();
    for (const misc::twstring& line : lines) {
        text.DrawText(UnProject(at), rgb[0], rgb[1], rgb[2], style.text.Alpha(), misc::ToAnsi(line));
        at.y -= InfoBox::LineHeight;
    }
}
