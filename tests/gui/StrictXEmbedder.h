#pragma once
// An embedder that follows the XEmbed protocol to the letter, as GtkSocket does: it
// redirects the map requests of the windows put into its window and maps or unmaps each
// client as the XEMBED_MAPPED flag of its _XEMBED_INFO says, now and whenever it changes.

#include <X11/Xlib.h>

namespace lumigui::test {

class StrictXEmbedder {
  public:
    static constexpr long kMapped = 1; // XEMBED_MAPPED

    // Takes over `socket`'s children on `display` (which stays the caller's).
    StrictXEmbedder(Display* d, Window socket) : display(d) {
        xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
        XSelectInput(display, socket, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display, False);
    }

    // Handles what arrived; call it while the client runs.
    void pump() {
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapRequest) {
                follow(event.xmaprequest.window, true);
            } else if (event.type == PropertyNotify && event.xproperty.atom == xembedInfo) {
                follow(event.xproperty.window, false);
            }
        }
        XSync(display, False);
    }

    // Whether the last client was found, and what its flags said (-1 without the property).
    Window client = 0;
    long flags = -1;

  private:
    void follow(Window w, bool first) {
        if (first) {
            client = w;
            XSelectInput(display, w, PropertyChangeMask);
        }
        flags = readFlags(w);
        if (flags >= 0 && (flags & kMapped))
            XMapWindow(display, w);
        else
            XUnmapWindow(display, w);
    }

    long readFlags(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long result = -1;
        if (XGetWindowProperty(display, w, xembedInfo, 0, 2, False, xembedInfo, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32 && count == 2)
            result = reinterpret_cast<const long*>(data)[1];
        if (data)
            XFree(data);
        return result;
    }

    Display* display;
    Atom xembedInfo;
};

} // namespace lumigui::test
