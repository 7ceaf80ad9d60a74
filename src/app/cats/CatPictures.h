#pragma once

#include "core/cats/CatSize.h"
#include "core/marks/Nicknames.h"
#include "core/session/TriageState.h"

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <optional>

namespace purrlot {

// The small pictures a cat's rig shows besides its sprite: the name tag, the heart while it is
// petted, the sleep letters and the ground shadow. Each is rendered once at the screens'
// backing scale times the cat size's scale and kept until the cat size changes. Main thread
// only.
class CatPictures {
public:
    struct Picture {
        QImage image; // null when rendering failed
        QSizeF size;  // in points; zero without an image
    };

    // The name tags kept at most; one more empties them.
    static constexpr qsizetype maxTags = 200;

    // `scale` is the screens' backing scale; the shared instance reads the largest at first use.
    explicit CatPictures(qreal scale);
    static CatPictures& shared();

    Picture tag(const CustomName& name, TriageState state, CatSize size);
    Picture heart(CatSize size);
    Picture zzz(int phase, CatSize size);
    QImage groundShadow(CatSize size);
    // Drops every picture of another size; called when the cat size setting changes.
    void forget(CatSize keep);

    qreal scale() const { return m_scale; }
    qsizetype tagCount() const { return m_tags.size(); }
    qsizetype zzzCount() const { return m_zzzs.size(); }
    qsizetype heartCount() const { return m_hearts.size(); }
    qsizetype shadowCount() const { return m_shadows.size(); }

    // The size of a tag's text: small cats are drawn at 0.75, so their tags get larger text.
    static double tagFontSize(CatSize size);

private:
    static Picture painted(const QImage& image, qreal scale);
    qreal scaleFor(CatSize size) const;

    qreal m_scale;
    QHash<QString, Picture> m_tags;
    QHash<CatSize, Picture> m_hearts;
    QHash<QString, Picture> m_zzzs;
    QHash<CatSize, Picture> m_shadows;
};

} // namespace purrlot
