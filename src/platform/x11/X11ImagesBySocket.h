#pragma once

namespace purrlot {

// What Qt paints of our windows goes to the X server through the connection itself, not
// through shared memory (the cat windows' kept pixels are another matter: see X11KeptPixels).
// The board repaints the same few small rects at every frame of its motion; through
// shared memory each paint must first wait for the server to finish reading the last one (a
// round trip a frame, most of what a frame costs besides the painting), where a few kilobytes
// sent along with the request cost less. Qt reads the choice once, as it connects to the
// display; a user's own choice stands, and programs we start get the environment as we found it.
class X11ImagesBySocket {
public:
    // Before the QApplication connects to the display.
    X11ImagesBySocket();
    // Once it has connected.
    void connected();

    // The variable Qt's X11 plugin reads.
    static constexpr const char* variable = "QT_XCB_NO_MITSHM";

private:
    bool m_ours = false;
};

} // namespace purrlot
