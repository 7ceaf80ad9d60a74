#pragma once

namespace purrlot {

// A tile while its cat is out on the desktop: it fades out and shrinks about its centre as the
// cat leaves, and grows back as the cat comes home, both eased in and out. A change halfway
// turns back from where the tile is. Times are seconds on the board's animation clock.
class TileAway {
public:
    static constexpr double duration = 0.35;
    static constexpr double awayScale = 0.85;

    // The cat went out (true) or came home (false) at `now`.
    void set(bool away, double now);
    bool isAway() const { return m_away; }

    // How far the tile has gone, 0 (shown) to 1 (gone), eased.
    double progress(double now) const;
    double opacity(double now) const { return 1 - progress(now); }
    double scale(double now) const { return 1 - (1 - awayScale) * progress(now); }
    // Still on its way out or back.
    bool isMoving(double now) const;

private:
    double linear(double now) const;

    bool m_away = false;
    double m_from = 0;  // the linear progress when the last change came
    double m_start = 0; // and when
};

} // namespace purrlot
