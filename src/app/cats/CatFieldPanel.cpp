#include "app/cats/CatFieldPanel.h"

#include "app/cats/CatCursor.h"
#include "app/cats/CatFieldWindows.h"
#include "app/cats/CatLayerRig.h"
#include "app/cats/CatRigPainter.h"
#include "core/cats/Cat.h"
#include "core/cats/CatClickModifier.h"
#include "core/cats/CatHerdActions.h"
#include "core/system/OwnWindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace purrlot {

namespace {

// What the rig of a cat shows on a window, when it is a layer rig.
const CatLayerRig* layerRig(const Cat& cat)
{
    return dynamic_cast<const CatLayerRig*>(cat.rig());
}

// Repaints run at the walks' sample rate while anything on the window moves. Each tick of the
// herd's clock paints one (`frameInStep`), so at its 15 ticks a second one more falls between
// two ticks; a little over half a tick keeps a second one from coming just before the next
// tick, a wake of the program for nothing.
constexpr int frameInterval = 34;
// Pixels a cat's picture may keep beyond what it needs, each way.
constexpr int pictureSlack = 16;
// Pixel rows painted at a time. The raster engine hands a fill of 96 rows or more to its
// worker threads, and waking them costs more than painting a cat.
constexpr int paintBand = 95;

// The rows of the window's points that make a band of pixel rows.
int bandOf(qreal ratio)
{
    return std::max(1, int(paintBand / ratio));
}

} // namespace

CatFieldPanel::CatFieldPanel(CatFieldWindows& fields, QRect screen, QPointF origin)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      m_fields(fields), m_screen(screen), m_origin(origin)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    setGeometry(screen);
    m_translucent = fields.ownWindow() && fields.ownWindow()->hasCompositor();
    // Click-through from the first moment it shows.
    winId();
    if (fields.ownWindow())
        fields.ownWindow()->setInputShape(windowHandle(), {});
    if (!m_translucent) {
        setMask(QRegion(-2, -2, 1, 1)); // nothing yet; an empty region would mean no mask
        // Each new shape would otherwise bring an expose to answer, at every frame of a walk
        // and every step of a sleeping cat's letters.
        m_keptPixels = fields.ownWindow() && fields.ownWindow()->keepPixels(windowHandle());
    }
    m_frames.setInterval(frameInterval);
    connect(&m_frames, &QTimer::timeout, this, &CatFieldPanel::frame);
    m_requested.setSingleShot(true);
    m_requested.setInterval(0);
    connect(&m_requested, &QTimer::timeout, this, &CatFieldPanel::frame);
}

CatFieldPanel::~CatFieldPanel() = default;

QPointF CatFieldPanel::toPoints(QPointF widget) const
{
    return {widget.x(), height() - widget.y()};
}

std::vector<Cat*> CatFieldPanel::catsHere() const
{
    const std::vector<Cat*> out = m_fields.catsShown();
    auto here = [this](const Cat* cat) {
        if (const CatLayerRig* rig = layerRig(*cat))
            return rig->field() == static_cast<const CatField*>(this);
        return cat->field().get() == static_cast<const CatField*>(this);
    };
    // Keep the order in which the cats came onto the window; newcomers in the herd's order.
    std::erase_if(m_order, [&](const QPointer<Cat>& cat) {
        return !cat || std::find(out.begin(), out.end(), cat.data()) == out.end() ||
               !here(cat.data());
    });
    for (Cat* cat : out) {
        if (here(cat) && std::find(m_order.begin(), m_order.end(), cat) == m_order.end())
            m_order.emplace_back(cat);
    }
    // Asked at every frame and every hit test.
    std::vector<Cat*> result;
    result.reserve(m_order.size());
    for (const QPointer<Cat>& cat : m_order)
        result.push_back(cat.data());
    return result;
}

Cat* CatFieldPanel::cat(QPointF at) const
{
    const std::vector<Cat*> here = catsHere();
    for (auto it = here.rbegin(); it != here.rend(); ++it) {
        Cat* cat = *it;
        if (!cat->isGoingHome() && cat->rig() && cat->rig()->contains(at, true))
            return cat;
    }
    return nullptr;
}

std::vector<QRect> CatFieldPanel::reach() const
{
    std::vector<QRect> rects;
    const double t = m_fields.now();
    for (const Cat* cat : catsHere()) {
        if (cat->isGoingHome())
            continue;
        if (const CatLayerRig* rig = layerRig(*cat)) {
            const QRect drawn = CatRigPainter::drawnRect(*rig, t, height());
            if (!drawn.isEmpty())
                rects.push_back(drawn);
            continue;
        }
        // A rig that cannot tell: the cat's body box and name tag round its place.
        const QPointF at = toPoints(cat->position() - m_origin);
        rects.push_back(QRectF(at.x() - 80, at.y() - 80, 160, 160).toAlignedRect());
    }
    return rects;
}

namespace {

// A cat that sits, lies or sleeps where it is: its pixels stay put between frames.
bool isSeated(const Cat& cat)
{
    return !cat.isGoingHome() && !cat.plan() && !cat.target() && !cat.hop();
}

} // namespace

std::vector<QRect> CatFieldPanel::seatedPixels() const
{
    std::vector<QRect> rects;
    for (const Cat* cat : m_seated) {
        const auto found = m_pictures.find(cat);
        if (found == m_pictures.end())
            continue;
        const Picture& picture = found->second;
        // The heart and the sleep letters are no part of the cat: a click on them goes through
        // unless the pointer is over the cat itself.
        if (!picture.onCat) {
            QRegion pixels = picture.shape;
            for (const size_t layer : {size_t(3), size_t(4)}) {
                if (picture.shown.look[2 * layer + 1] > 0)
                    pixels -= picture.shown.layers[layer];
            }
            picture.onCat = std::move(pixels);
        }
        rects.insert(rects.end(), picture.onCat->begin(), picture.onCat->end());
    }
    return rects;
}

void CatFieldPanel::followSeatedCats(const std::vector<Cat*>& here, bool reshaped)
{
    std::vector<const Cat*> seated;
    for (const Cat* cat : here) {
        if (isSeated(*cat))
            seated.push_back(cat);
    }
    const bool same = seated == m_seated;
    m_seated = std::move(seated);
    if (!m_clickable && (!same || (reshaped && !m_seated.empty())))
        applyInputShape(seatedPixels());
}

void CatFieldPanel::setClickable(bool clickable)
{
    // Not clickable, the shape follows the seated cats from frame to frame.
    if (!clickable && !m_clickable)
        return;
    std::vector<QRect> shape = clickable ? reach() : seatedPixels();
    // Never raised above the pop-ups: a menu, tooltip or notification shown over a cat keeps
    // its place and its clicks. Only other windows that rose meanwhile are put back below.
    if (clickable && !m_clickable)
        m_fields.stackUnderPopups(windowHandle());
    m_clickable = clickable;
    applyInputShape(std::move(shape));
}

void CatFieldPanel::applyInputShape(std::vector<QRect> shape)
{
    if (shape == m_shape)
        return;
    m_shape = std::move(shape);
    if (m_fields.ownWindow())
        m_fields.ownWindow()->setInputShape(windowHandle(), m_shape);
}

void CatFieldPanel::showCursor(std::optional<CatClickAction> action)
{
    if (action)
        setCursor(CatCursor::cursor(*action));
    else
        unsetCursor();
}

void CatFieldPanel::requestFrame()
{
    // While the frames run the next one comes soon enough.
    if (!m_frames.isActive() && !m_requested.isActive())
        m_requested.start();
}

void CatFieldPanel::frameInStep()
{
    // What the tick changed (a blink, a swish, a pose, a letter) shows at the tick, the frames
    // running or not: a resting clock wakes only for such changes.
    m_frames.stop();
    frame(); // starts them again while anything moves
}

void CatFieldPanel::frame()
{
    m_requested.stop();
    const double t = m_fields.now();
    bool animating = false;
    bool reshape = false;
    // Whether a seated cat's picture changed: the input shape follows only those.
    bool seatedReshaped = false;
    std::vector<QRect> dirty;
    // Asked once a frame: the widget asks its window and the screen each time.
    const qreal ratio = devicePixelRatio();
    const bool wholePixels = ratio == 1;
    const std::vector<Cat*> here = catsHere();
    for (const Cat* cat : here) {
        const CatLayerRig* rig = layerRig(*cat);
        if (!rig)
            continue;
        const CatRigTimeline& timeline = rig->timeline();
        const bool moving = timeline.isAnimating(t);
        animating = animating || moving;
        const auto [at, fresh] = m_pictures.try_emplace(cat);
        Picture& picture = at->second;
        // Nothing changed on the rig since its last frame, and nothing on it moved then or
        // moves now: it shows what it showed, and the cats that sit still cost no more.
        const Picture::Source source{rig, timeline.revision(), height(), ratio};
        if (!fresh && !moving && picture.stillAt == source)
            continue;
        picture.stillAt = moving ? Picture::Source() : source;
        const CatRigTimeline::Shown shown = timeline.shown(t);
        Shown now;
        now.layers = CatRigPainter::shownRects(*rig, shown, height());
        for (const QRect& layer : now.layers)
            now.rect |= layer;
        size_t i = 0;
        for (const auto layer : {CatRigTimeline::Layer::front, CatRigTimeline::Layer::back,
                                 CatRigTimeline::Layer::nameTag, CatRigTimeline::Layer::heart,
                                 CatRigTimeline::Layer::zzz, CatRigTimeline::Layer::ground}) {
            now.look[i++] = shown[layer].contents;
            now.look[i++] = shown.opacity(layer);
        }
        if (!fresh && picture.shown == now)
            continue;
        reshape = true;
        const bool seated = isSeated(*cat);
        seatedReshaped = seatedReshaped || seated;
        picture.onCat.reset();
        // A seated cat's pictures are kept and taken back, each painted once.
        if (seated)
            picture.painter.reset();
        if (!seated)
            forgetKept(picture);
        // A walking cat's pictures hardly come back: only a seated one's are looked up.
        const PaintKey key = seated ? keyOf(*rig, shown, now.rect, ratio) : PaintKey();
        // Only the heart or the sleep letters changed, each where it was: the rest of the
        // cat stays as painted (a sleeping cat's letters step every second or so).
        if (!fresh && picture.shown.rect == now.rect && picture.shown.layers == now.layers &&
            std::equal(now.look.begin(), now.look.begin() + 6, picture.shown.look.begin()) &&
            now.look[10] == picture.shown.look[10] && now.look[11] == picture.shown.look[11] &&
            wholePixels) {
            QRect part;
            for (const size_t layer : {size_t(3), size_t(4)}) {
                if (now.look[2 * layer] != picture.shown.look[2 * layer] ||
                    now.look[2 * layer + 1] != picture.shown.look[2 * layer + 1])
                    part |= now.layers[layer];
            }
            picture.shown = now;
            if (seated && takeKept(picture, key)) {
                dirty.push_back(part);
                continue;
            }
            if (seated)
                keepShown(picture, true);
            dirty.push_back(paintPart(picture, *rig, t, part));
            picture.key = key;
            continue;
        }
        dirty.push_back(fresh ? now.rect : now.rect.united(picture.shown.rect));
        picture.shown = now;
        if (seated && takeKept(picture, key))
            continue;
        if (seated)
            picture.image = keepShown(picture, false);
        paintPicture(picture, *rig, shown, ratio, !seated);
        picture.key = key;
    }
    // A cat that left is wiped where it was.
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (std::find(here.begin(), here.end(), it->first) != here.end()) {
            ++it;
            continue;
        }
        dirty.push_back(it->second.shown.rect);
        reshape = true;
        forgetKept(it->second);
        it = m_pictures.erase(it);
    }
    if (animating && !m_frames.isActive())
        m_frames.start();
    else if (!animating && m_frames.isActive())
        m_frames.stop();
    followSeatedCats(here, seatedReshaped);
    // Nothing changed: nothing to paint, no shape to cut.
    if (dirty.empty())
        return;
    if (m_keptPixels) {
        // The shape first: the pixels are shown where it lets them be.
        if (reshape)
            updateMask();
        putPixels(simplified(std::move(dirty)), here);
        return;
    }
    if (!m_translucent && reshape)
        updateMask();
    // At once: waiting for the next turn of the event loop would wake the program once more.
    repaint(simplified(std::move(dirty)));
}

CatFieldPanel::PaintKey CatFieldPanel::keyOf(const CatLayerRig& rig,
                                             const CatRigTimeline::Shown& shown, QRect rect,
                                             qreal ratio) const
{
    using Layer = CatRigTimeline::Layer;
    PaintKey key;
    key.rect = rect;
    key.ratio = ratio;
    key.height = height();
    if (shown.removed)
        return key;
    size_t i = 0;
    // What CatRigPainter::paint reads of each layer it paints.
    for (const Layer layer :
         {Layer::ground, Layer::front, Layer::back, Layer::nameTag, Layer::heart, Layer::zzz}) {
        PaintKey::Layer& part = key.layers[i++];
        const CatRigTimeline::LayerState& state = shown[layer];
        const double opacity = shown.opacity(layer);
        if (state.contents < 0 || state.bounds.isEmpty() || opacity <= 0 ||
            !rig.hasImage(state.contents))
            continue;
        const CatAffine toWindow = shown.toWindow(layer);
        part.image = rig.image(state.contents).cacheKey();
        part.bounds = state.bounds;
        part.toWindow = {toWindow.a, toWindow.b, toWindow.c, toWindow.d, toWindow.tx, toWindow.ty};
        part.opacity = opacity;
    }
    return key;
}

bool CatFieldPanel::takeKept(Picture& picture, const PaintKey& key)
{
    const auto found = std::find_if(picture.kept.begin(), picture.kept.end(),
                                    [&key](const Kept& kept) { return kept.key == key; });
    if (found == picture.kept.end())
        return false;
    Kept taken = std::move(*found);
    picture.kept.erase(found);
    m_keptBytes -= taken.image.sizeInBytes();
    keepShown(picture, false);
    picture.key = std::move(taken.key);
    picture.image = std::move(taken.image);
    picture.shape = std::move(taken.shape);
    return true;
}

QImage CatFieldPanel::keepShown(Picture& picture, bool shared)
{
    // Enough for the looks a seated cat goes back to, and for a few cats' worth of them.
    constexpr size_t keptPerCat = 10;
    constexpr qsizetype keptBytes = 4 * 1024 * 1024;
    // A picture painted while the cat walked has no key to be found by.
    if (picture.image.isNull() || picture.key.ratio <= 0)
        return {};
    const qsizetype bytes = picture.image.sizeInBytes();
    QImage free;
    while (!picture.kept.empty() &&
           (picture.kept.size() >= keptPerCat || m_keptBytes + bytes > keptBytes)) {
        free = std::move(picture.kept.front().image);
        m_keptBytes -= free.sizeInBytes();
        picture.kept.erase(picture.kept.begin());
    }
    if (m_keptBytes + bytes > keptBytes)
        return shared ? QImage() : std::move(picture.image);
    m_keptBytes += bytes;
    // Shared, the painting that follows copies the pixels before it changes them.
    picture.kept.push_back({picture.key, shared ? picture.image : std::move(picture.image),
                            picture.shape});
    return free;
}

void CatFieldPanel::forgetKept(Picture& picture)
{
    for (const Kept& kept : picture.kept)
        m_keptBytes -= kept.image.sizeInBytes();
    picture.kept.clear();
}

void CatFieldPanel::putPixels(const QRegion& region, const std::vector<Cat*>& here)
{
    m_fields.ownWindow()->putPixels(windowHandle(),
                                    std::vector<QRect>(region.begin(), region.end()),
                                    [shown = shownPictures(here)](QPainter& painter, QRect rect) {
                                        paintPictures(painter, rect, shown);
                                    });
}

void CatFieldPanel::paintPicture(Picture& picture, const CatLayerRig& rig,
                                 const CatRigTimeline::Shown& shown, qreal ratio, bool walking)
{
    const QRect rect = picture.shown.rect;
    if (!walking)
        picture.painter.reset();
    if (rect.isEmpty()) {
        picture.painter.reset();
        picture.image = QImage();
        picture.shape = QRegion();
        return;
    }
    // The window's own pixels: a picture drawn at whole pixels lands on them unchanged.
    const QSize pixels = (QSizeF(rect.size()) * ratio).toSize();
    // A little larger than the cat needs: a walking cat's picture changes size by a pixel or
    // two at every frame, and a new image costs an allocation and a new paint engine.
    const QSize held = picture.image.size();
    if (picture.image.devicePixelRatio() != ratio || held.width() < pixels.width() ||
        held.height() < pixels.height() || held.width() > pixels.width() + 2 * pictureSlack ||
        held.height() > pixels.height() + 2 * pictureSlack) {
        picture.painter.reset();
        picture.image =
            QImage(pixels + QSize(pictureSlack, pictureSlack), QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
    }
    {
        // Row by row through the pixels, which the image hands out once: asking it for each
        // row checks each time whether it is shared.
        uchar* bits = picture.image.bits();
        const qsizetype stride = picture.image.bytesPerLine();
        for (int y = 0; y < pixels.height(); ++y)
            std::memset(bits + y * stride, 0, std::size_t(pixels.width()) * 4);
    }
    {
        std::optional<QPainter> once;
        if (walking && !picture.painter)
            picture.painter = std::make_unique<QPainter>(&picture.image);
        QPainter& painter = walking ? *picture.painter : once.emplace(&picture.image);
        // As a new painter starts: the rig's painting leaves the rest of its state as it
        // found it.
        painter.resetTransform();
        painter.setClipping(false);
        painter.translate(-rect.topLeft());
        const int rows = rect.height();
        const int bands = bandOf(ratio);
        if (rows <= bands) {
            CatRigPainter::paint(painter, rig, shown, height(), {}, fades());
        } else {
            for (int top = 0; top < rows; top += bands) {
                const QRect band(rect.left(), rect.top() + top, rect.width(),
                                 std::min(bands, rows - top));
                painter.setClipRect(band);
                CatRigPainter::paint(painter, rig, shown, height(), band, fades());
            }
        }
    }
    // Translucent or not, the shape is where the seated cats take the mouse.
    if (ratio == 1) {
        picture.shape = shapeOf(picture.image, rect.topLeft(), QRect(QPoint(0, 0), pixels));
        return;
    }
    // The shape is cut in the window's points.
    QImage points(rect.size(), QImage::Format_ARGB32_Premultiplied);
    points.fill(Qt::transparent);
    {
        QPainter painter(&points);
        painter.translate(-rect.topLeft());
        CatRigPainter::paint(painter, rig, shown, height(), {}, fades());
    }
    picture.shape = shapeOf(points, rect.topLeft());
}

QRect CatFieldPanel::paintPart(Picture& picture, const CatLayerRig& rig, double t, QRect part)
{
    const QRect rect = picture.shown.rect;
    // Whole rows: the raster engine's smooth scaling rounds along a row from where the row
    // starts, so a row cut short on the left could come out a shade apart.
    part = QRect(rect.left(), part.top(), rect.width(), part.height()) & rect;
    if (part.isEmpty() || picture.image.isNull())
        return {};
    // One painter at a time on an image.
    picture.painter.reset();
    {
        QPainter painter(&picture.image);
        painter.translate(-rect.topLeft());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(part, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const int bands = bandOf(picture.image.devicePixelRatio());
        for (int top = part.top(); top <= part.bottom(); top += bands) {
            const QRect band(part.left(), top, part.width(),
                             std::min(bands, part.bottom() + 1 - top));
            painter.setClipRect(band);
            CatRigPainter::paint(painter, rig, t, height(), band, fades());
        }
    }
    const QRegion cut = shapeOf(picture.image, rect.topLeft(), part.translated(-rect.topLeft()));
    picture.shape = picture.shape.subtracted(QRegion(part)).united(cut);
    return part;
}

void CatFieldPanel::hideEvent(QHideEvent* event)
{
    // Closed: a cat's walk may hold the window a while longer, and the cat windows that made
    // it may be gone by the time it is deleted.
    m_frames.stop();
    m_requested.stop();
    QWidget::hideEvent(event);
}

void CatFieldPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const std::vector<const Picture*> shown = shownPictures();
    for (const QRect& rect : event->region())
        paintPictures(painter, rect, shown);
}

std::vector<const CatFieldPanel::Picture*>
CatFieldPanel::shownPictures(const std::vector<Cat*>& here) const
{
    std::vector<const Picture*> shown;
    shown.reserve(here.size());
    for (const Cat* cat : here) {
        const auto found = m_pictures.find(cat);
        if (found != m_pictures.end() && !found->second.image.isNull())
            shown.push_back(&found->second);
    }
    return shown;
}

namespace {

// The image a painter paints on and where its points land on it, when they land on whole
// pixels of a premultiplied image: pictures can then be copied straight into its rows.
std::optional<std::pair<QImage*, QPoint>> wholePixelsOf(QPainter& painter)
{
    if (painter.device()->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(painter.device());
    const QTransform& to = painter.deviceTransform();
    if (image->format() != QImage::Format_ARGB32_Premultiplied ||
        to.type() > QTransform::TxTranslate || to.dx() != std::round(to.dx()) ||
        to.dy() != std::round(to.dy()))
        return std::nullopt;
    return std::pair(image, QPoint(int(to.dx()), int(to.dy())));
}

// Copies `from` of a picture into `strip` of the image at `at`, and clears the rest of the
// strip: what clearing the strip and blending the picture onto it gives, without a painter's
// work for each call. The painter's own pixels are written, as it would write them.
void copyInto(QImage& image, QRect strip, const QImage& picture, QRect from, QPoint at)
{
    const QRect bounds = image.rect();
    // The painter made the image its own when it began, so these are the pixels it paints.
    uchar* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    const QRect part(at, from.size());
    for (int y = std::max(strip.top(), bounds.top());
         y <= std::min(strip.bottom(), bounds.bottom()); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        const auto clear = [&](int left, int right) { // right is one past
            left = std::max(left, bounds.left());
            right = std::min(right, bounds.right() + 1);
            if (left < right)
                std::memset(row + left, 0, std::size_t(right - left) * sizeof(QRgb));
        };
        if (y < part.top() || y > part.bottom()) {
            clear(strip.left(), strip.right() + 1);
            continue;
        }
        clear(strip.left(), part.left());
        clear(part.right() + 1, strip.right() + 1);
        const int left = std::max(part.left(), bounds.left());
        const int right = std::min(part.right() + 1, bounds.right() + 1);
        if (left < right) {
            const auto* source =
                reinterpret_cast<const QRgb*>(picture.constScanLine(from.top() + y - part.top())) +
                from.left() + (left - part.left());
            std::memcpy(row + left, source, std::size_t(right - left) * sizeof(QRgb));
        }
    }
}

} // namespace

void CatFieldPanel::paintPictures(QPainter& painter, QRect rect,
                                  const std::vector<const Picture*>& shown)
{
    const auto direct = wholePixelsOf(painter);
    // Strip by strip, so that the raster engine clears and copies on this thread (see
    // paintBand).
    const int bands = bandOf(painter.device()->devicePixelRatio());
    for (int top = rect.top(); top <= rect.bottom(); top += bands) {
        const QRect strip(rect.left(), top, rect.width(), std::min(bands, rect.bottom() + 1 - top));
        bool cleared = false;
        for (const Picture* picture : shown) {
            const QRect part = strip & picture->shown.rect;
            if (part.isEmpty())
                continue;
            const QRect from = part.translated(-picture->shown.rect.topLeft());
            const qreal ratio = picture->image.devicePixelRatio();
            if (!cleared) {
                cleared = true;
                // The first picture in a strip is copied over whatever was there.
                if (direct && ratio == 1) {
                    copyInto(*direct->first, strip.translated(direct->second), picture->image, from,
                             part.topLeft() + direct->second);
                    continue;
                }
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(strip, Qt::transparent);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            painter.drawImage(QPointF(part.topLeft()), picture->image,
                              QRectF(from.x() * ratio, from.y() * ratio, from.width() * ratio,
                                     from.height() * ratio));
        }
        if (!cleared) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(strip, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
}

void CatFieldPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // The secondary button's menu comes as a context-menu event.
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers held = event->modifiers();
    QPointer<Cat> cat = this->cat(toPoints(event->position()));
    if (held & Qt::MetaModifier) {
        // Super is the Mac's control: a control-click asks for the menu.
        if (cat)
            openMenu(*cat, event->globalPosition().toPoint());
        return;
    }
    if (!cat)
        return;
    const std::optional<CatClickModifier> modifier = CatClickModifiers::held(
        held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier), false);
    if (modifier && m_fields.herd())
        m_fields.herd()->click(*cat, *modifier);
    else if (cat->onClick)
        cat->onClick();
    m_fields.updateClicks(m_fields.pointerPoint());
}

void CatFieldPanel::enterEvent(QEnterEvent* event)
{
    // The pointer came onto a seated cat, perhaps by a warp that no device reported. A closed
    // window may outlive the cat windows that made it.
    if (isVisible())
        m_fields.pointerArrived();
    QWidget::enterEvent(event);
}

void CatFieldPanel::contextMenuEvent(QContextMenuEvent* event)
{
    if (Cat* cat = this->cat(toPoints(event->pos())))
        openMenu(*cat, event->globalPos());
}

void CatFieldPanel::openMenu(Cat& cat, QPoint global)
{
    QMenu* menu = menuFor(cat, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

Cat* CatFieldPanel::catById(const QString& id) const
{
    for (Cat* cat : m_fields.catsOut()) {
        if (cat->id() == id)
            return cat;
    }
    return nullptr;
}

QMenu* CatFieldPanel::menuFor(const Cat& cat, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QString id = cat.id();
    connect(menu, &QMenu::aboutToShow, &m_fields, &CatFieldWindows::menuShown);
    connect(menu, &QMenu::aboutToHide, &m_fields, &CatFieldWindows::menuHidden);
    // The items name the cat by its id: by the time one is chosen the cat may have gone.
    connect(menu->addAction(QStringLiteral("Open Session")), &QAction::triggered, this, [this, id] {
        if (Cat* cat = catById(id))
            cat->open();
    });
    connect(menu->addAction(QStringLiteral("Send Home")), &QAction::triggered, this, [this, id] {
        if (Cat* cat = catById(id); cat && cat->onSendHome)
            cat->onSendHome();
    });
    QMenu* snooze = menu->addMenu(QStringLiteral("Snooze"));
    connect(snooze, &QMenu::aboutToShow, &m_fields, &CatFieldWindows::menuShown);
    connect(snooze, &QMenu::aboutToHide, &m_fields, &CatFieldWindows::menuHidden);
    for (const int minutes : CatClickActions::snoozeLengths) {
        const QString title =
            minutes == 1 ? QStringLiteral("1 Minute") : QStringLiteral("%1 Minutes").arg(minutes);
        // A snooze holds for the session whether or not its cat is still out.
        connect(snooze->addAction(title), &QAction::triggered, this, [this, id, minutes] {
            if (m_fields.herd())
                m_fields.herd()->snooze(id, minutes);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Send All Cats Home")), &QAction::triggered, this,
            [this] {
                if (m_fields.herd())
                    m_fields.herd()->sendAllHome();
            });
    return menu;
}

} // namespace purrlot
