// The toolbar: one button per square icon of a PNG icon strip (decoded with
// libpng); a fully transparent icon is a separator.
#include "Registry.h"

#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include <png.h>

namespace gui {
namespace detail {

namespace {

// Decoded pixels of the icon strip, row after row with no padding between rows, so pixel (x, y)
// starts at byte (y * width + x) * 4 and its alpha is the byte after that plus 3.
struct Strip {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // width * height * 4
};

// The header read fixes width and height; setting PNG_FORMAT_RGBA before finish_read has libpng
// convert any colour type to four bytes per pixel, so PNG_IMAGE_SIZE is width * height * 4 (a 96
// by 24 strip gives 9216 bytes). Empty input or any libpng failure returns false.
bool DecodePng(const std::vector<unsigned char>& bytes, Strip& strip) {
    if (bytes.empty())
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    strip.width = static_cast<int>(image.width);
    strip.height = static_cast<int>(image.height);
    strip.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, strip.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// True when every pixel in columns left to left + size - 1, over the full height, has alpha 0;
// columns past the strip's width are not looked at. With left 48 and size 24, columns 48 to 71 are
// checked.
bool Transparent(const Strip& strip, int left, int size) {
    for (int y = 0; y < strip.height; ++y)
        for (int x = left; x < left + size && x < strip.width; ++x)
            if (strip.rgba[(static_cast<std::size_t>(y) * strip.width + x) * 4 + 3] != 0)
                return false;
    return true;
}

// A tool bar on host with one item per square icon of the strip; an icon
// strip that cannot be read gives a bar without items.
QToolBar* BuildToolbar(Record& record, QWidget* host, const std::string& iconStripPath) {
    auto* bar = new QToolBar(host);
    bar->setMovable(false);
    bar->setFloatable(false);

    // Icons are square: as wide as the strip is high.
    Strip strip;
    // A zero height would make size zero, and the loop condition below would then hold for every
    // i.
    if (!DecodePng(ReadResource(iconStripPath), strip) || strip.height <= 0)
        return bar;
    const int size = strip.height;
    bar->setIconSize(QSize(size, size));
    // The QImage reads strip.rgba in place; each icon is taken with image.copy, so no action
    // depends on strip after this function returns.
    const QImage image(strip.rgba.data(), strip.width, strip.height, strip.width * 4,
                       QImage::Format_RGBA8888);
    // Copied so the connected lambdas hold the handle itself, not a reference to record.
    const Gadget handle = record.handle;
    // Only whole icons count: a strip 100 wide with size 24 gives items 0 to 3 (96 <= 100), and
    // the last 4 columns are ignored.
    for (int i = 0; i * size + size <= strip.width; ++i) {
        const bool separator = Transparent(strip, i * size, size);
        QAction* action;
        if (separator) {
            action = bar->addSeparator();
        } else {
            action = bar->addAction(QIcon(QPixmap::fromImage(image.copy(i * size, 0, size, size))),
                                    QString());
            QObject::connect(action, &QAction::triggered,
                             [handle, i] { Raise(GadgetAction, handle, i); });
        }
        // These three lists stay the same length, one entry per item, separators included; the
        // functions below index them together.
        record.toolActions.push_back(action);
        record.separators.push_back(separator);
        record.tips.emplace_back();
    }
    return bar;
}

} // namespace

} // namespace detail

using namespace detail;

Gadget CreateToolbar(const std::string& iconStripPath, int x, int y, int width, int height,
                     Gadget window, int style) {
    // Width and height 0: along the top of the client area, full width.
    const bool placeItself = width <= 0 && height <= 0;
    const Gadget handle =
        CreateChild(GadgetKind::Toolbar, window, style, [&](Record& record, QWidget* host) {
            QToolBar* bar = BuildToolbar(record, host, iconStripPath);
            // The height comes from the bar's size hint after its items are added, which is why
            // the bar is built before the rectangle is chosen.
            const QRect rect = placeItself ? QRect(0, 0, host->width(), bar->sizeHint().height())
                                           : GadgetRect(x, y, width, height);
            return GadgetWidgets{bar, nullptr, rect};
        });
    if (handle && placeItself)
        SetGadgetLayout(handle, 1, 1, 1, 0);
    return handle;
}

// Tips are matched to items by position, separators included: with tips {"New", "", "Open"} and
// item 1 a separator, item 0 gets "New" and item 2 gets "Open". Items beyond the end of tips get
// an empty tip.
void SetToolbarTips(Gadget toolbar, const std::vector<std::string>& tips) {
    Record* r = Find(toolbar);
    if (!r || r->kind != GadgetKind::Toolbar)
        return;
    for (std::size_t i = 0; i < r->toolActions.size(); ++i) {
        if (r->separators[i])
            continue; // separators show no tip
        r->tips[i] = i < tips.size() ? tips[i] : std::string();
        if (QAction* action = r->toolActions[i]) {
            action->setToolTip(ToQt(r->tips[i]));
            action->setText(ToQt(r->tips[i]));
        }
    }
}

int ToolbarItemCount(Gadget toolbar) {
    Record* r = Find(toolbar);
    return r && r->kind == GadgetKind::Toolbar ? static_cast<int>(r->separators.size()) : 0;
}

bool ToolbarItemIsSeparator(Gadget toolbar, int index) {
    Record* r = Find(toolbar);
    if (!r || r->kind != GadgetKind::Toolbar || index < 0)
        return false;
    // An index past the last item answers false, like a negative one.
    return static_cast<std::size_t>(index) < r->separators.size() && r->separators[index];
}

std::string ToolbarTip(Gadget toolbar, int index) {
    Record* r = Find(toolbar);
    if (!r || r->kind != GadgetKind::Toolbar || index < 0)
        return {};
    return static_cast<std::size_t>(index) < r->tips.size() ? r->tips[index] : std::string();
}

} // namespace gui
