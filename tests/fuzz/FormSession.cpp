#include "FormSession.h"

#include "form1/Form1.h"
#include "runtime/Application.h"
#include "runtime/RuntimeError.h"
#include "runtime/headless/HeadlessHost.h"
#include "support/ExpectedScreen.h"

#include <cstring>
#include <exception>
#include <sstream>

namespace fuzz {

namespace {

using model::ExpectedScreen;
using model::Size;
using runtime::Event;

// Enough steps for several trips round the ring with resizes in between.
constexpr int maxSteps = 96;
// Resizes the form has not yet been told of, at most; each keeps a canvas alive.
constexpr std::size_t maxPendingResizes = 2;
// Pixels allocated and compared in one input, at most: a session ends early once it has
// touched more, so that an input full of huge canvases takes a second or two, not minutes.
constexpr long long maxPixelsTouched = 1LL << 25;

class InputReader {
public:
    explicit InputReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    [[nodiscard]] bool AtEnd() const { return at_ >= bytes_.size(); }
    std::uint8_t Byte() { return AtEnd() ? 0 : bytes_[at_++]; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    float Float()
    {
        std::uint32_t bits = Word() | static_cast<std::uint32_t>(Word()) << 16;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Mostly small sides, where bugs at the edges show; now and then a display-sized or a
// very large one, up to 8192. (The kinds are not 0x00 or 0xFF, which mutations make often.)
int Side(InputReader& in)
{
    const std::uint8_t kind = in.Byte();
    const std::uint16_t raw = in.Word();
    if (kind == 0x80)
        return raw % 8193;
    if (kind > 0x80 && kind < 0xA0)
        return raw % 1101;
    return raw % 65;
}

Size ReadSize(InputReader& in)
{
    const int width = Side(in);
    return { width, Side(in) };
}

std::int16_t Button(InputReader& in)
{
    const std::uint8_t pick = in.Byte();
    switch (pick % 8) {
    case 0:
    case 1:
    case 2:
        return runtime::leftButton;
    case 3:
        return runtime::rightButton;
    case 4:
        return runtime::middleButton;
    case 5:
        return 0;
    case 6:
        return 3;
    default:
        return static_cast<std::int16_t>(in.Word());
    }
}

float Coordinate(InputReader& in)
{
    const std::uint8_t pick = in.Byte();
    return pick < 240 ? static_cast<float>(in.Word() % 9000) : in.Float();
}

long long Area(const runtime::Canvas& canvas) { return static_cast<long long>(canvas.width) * canvas.height; }

std::string Text(Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// The program as the inputs describe it, kept apart from the program itself.
struct Model {
    enum class Ending { Running, Restored, Closed };

    long advances = 0;
    bool leftPressed = false;
    Ending ending = Ending::Running;
    Size formCanvas;  // the size of the canvas the form draws into
    Size patternArea; // the area the pattern was drawn for on its last visit

    void Advance()
    {
        ++advances;
        if (model::ScreenAfter(advances).pattern)
            patternArea = formCanvas.width > 0 && formCanvas.height > 0 ? formCanvas : Size {};
    }

    [[nodiscard]] ExpectedScreen Screen() const
    {
        return ExpectedScreen::Of(model::ScreenAfter(advances), patternArea);
    }

    // The ScreenIndex of the screen due.
    [[nodiscard]] int Index() const { return static_cast<int>(model::PositionAfter(advances)) + 1; }

    // Takes in one event the program handles; returns whether the frame must change.
    bool Take(const Event& event, Size hostSize)
    {
        switch (event.kind) {
        case Event::Kind::KeyDown:
            if (event.keyCode == 27) {
                ending = Ending::Restored;
                return false;
            }
            if (event.keyCode == 32) {
                Advance();
                return true;
            }
            return false;
        case Event::Kind::MouseDown:
            if (event.button == runtime::leftButton)
                leftPressed = true;
            if (event.button == runtime::rightButton)
                ending = Ending::Restored;
            return false;
        case Event::Kind::MouseUp:
            if (event.button == runtime::leftButton && leftPressed) {
                leftPressed = false;
                Advance();
                return true;
            }
            return false;
        case Event::Kind::Exposed:
            return true;
        case Event::Kind::Resized:
            formCanvas = hostSize;
            return true;
        case Event::Kind::CloseRequested:
            ending = Ending::Closed;
            return false;
        case Event::Kind::TouchDown:
        case Event::Kind::TouchMove:
        case Event::Kind::TouchUp:
        case Event::Kind::TouchCancel:
        case Event::Kind::TimerDue:
        case Event::Kind::FrameReady:
            return false; // the fuzzer sends none
        }
        return false;
    }
};

// Form1 on one host, started.
struct Program {
    Program(int width, int height, runtime::HeadlessOptions options = {})
        : host(width, height, options)
        , application(form, host)
    {
        startError = application.Start();
    }
    runtime::HeadlessHost host;
    form1::Form1 form;
    runtime::Application application;
    std::optional<std::string> startError;
};

class Session {
public:
    explicit Session(InputReader& in, Size size, runtime::PixelFormat format)
        : in_(in)
        , guarded_(size.width, size.height, runtime::HeadlessOptions { .format = format, .guarded = true })
        , plain_(size.width, size.height)
    {
        model_.formCanvas = { std::max(size.width, 0), std::max(size.height, 0) };
        log_ << "start " << Text(size) << (format.redShift == 0 ? " (red in the low byte)" : "");
    }

    std::optional<std::string> Play()
    {
        if (guarded_.startError || plain_.startError)
            return Fail("the program did not start");
        if (auto failure = Check("after start"))
            return failure;
        for (int step = 0; step < maxSteps && !in_.AtEnd() && pixelsTouched_ < maxPixelsTouched; ++step)
            if (auto failure = Step())
                return failure;
        // Whatever the form has not been told yet, it is told now.
        if (guarded_.host.ResizePending())
            return Deliver(Event::Of(Event::Kind::Resized), "resized (at the end)");
        return std::nullopt;
    }

private:
    std::optional<std::string> Step()
    {
        const std::uint8_t op = in_.Byte();
        const std::int16_t shift = static_cast<std::int16_t>(op >> 5);
        switch (op % 16) {
        case 0:
        case 1:
        case 2:
        case 3:
            return Deliver(Event::KeyDown(32, shift), "Space");
        case 4:
            return Deliver(Event::KeyDown(27, shift), "Escape");
        case 5: {
            const auto key = static_cast<std::int16_t>(in_.Word());
            return Deliver(Event::KeyDown(key, shift), "key " + std::to_string(key));
        }
        case 6:
        case 7: {
            const std::int16_t button = Button(in_);
            const float x = Coordinate(in_);
            const float y = Coordinate(in_);
            const bool down = op % 16 == 6;
            return Deliver(down ? Event::MouseDown(button, shift, x, y) : Event::MouseUp(button, shift, x, y),
                std::string(down ? "press" : "release") + " of button " + std::to_string(button));
        }
        case 8:
        case 9:
            if (auto failure = Deliver(Event::MouseDown(runtime::leftButton, shift), "left press"))
                return failure;
            return Deliver(Event::MouseUp(runtime::leftButton, shift), "left release");
        case 10:
            return Deliver(Event::Of(Event::Kind::Exposed), "exposed");
        case 11:
            return Deliver(Event::Of(Event::Kind::Resized), "resized");
        case 12:
            return Deliver(Event::Of(Event::Kind::CloseRequested), "close request");
        case 13:
        case 14: {
            // A resize the form hears of at once.
            const Size size = ReadSize(in_);
            Resize(size);
            return Deliver(Event::Of(Event::Kind::Resized), "resized to " + Text(size));
        }
        default: {
            // A resize the form hears of only after the events that come before the Resized.
            const Size size = ReadSize(in_);
            if (guarded_.host.CanvasCount() > maxPendingResizes)
                return std::nullopt;
            Resize(size);
            log_ << ", client area " << Text(size) << " (not yet told)";
            return std::nullopt;
        }
        }
    }

    void Resize(Size size)
    {
        pixelsTouched_ += 2LL * size.width * size.height;
        // Each host queues its own Resized; Deliver hands the form one when the inputs say.
        for (runtime::HeadlessHost* host : { &guarded_.host, &plain_.host }) {
            host->SetClientSize(size.width, size.height);
            (void)host->WaitEvent();
        }
    }

    std::optional<std::string> Deliver(const Event& event, const std::string& what)
    {
        log_ << ", " << what;
        const bool running = model_.ending == Model::Ending::Running;
        const long callsBefore = guarded_.host.CallCount();
        const int presentsBefore = guarded_.host.PresentCount();
        const runtime::Canvas newest = guarded_.host.Frame();
        const bool frameChanges = running && model_.Take(event, { newest.width, newest.height });
        bool handledGuarded = false;
        bool handledPlain = false;
        try {
            handledGuarded = guarded_.application.Handle(event);
            handledPlain = plain_.application.Handle(event);
        } catch (const std::exception& error) {
            return Fail(std::string("the program raised \"") + error.what() + "\"");
        }

        const bool stillRunning = model_.ending == Model::Ending::Running;
        if (handledGuarded != stillRunning || handledPlain != stillRunning)
            return Fail(stillRunning ? "the program ended" : "the program did not end");
        if (!running && guarded_.host.CallCount() != callsBefore)
            return Fail("the program went on working after it had ended");
        const int presents = guarded_.host.PresentCount() - presentsBefore;
        if (presents != (frameChanges ? 1 : 0))
            return Fail(std::to_string(presents) + " frames were presented for one event");
        return Check("after " + what);
    }

    std::optional<std::string> Check(const std::string& when)
    {
        const form1::Form1& form = guarded_.form;
        if (form.ScreenIndex < 1 || form.ScreenIndex > static_cast<int>(model::ring.size()))
            return Fail(when + ": ScreenIndex is " + std::to_string(form.ScreenIndex));
        if (model_.ending == Model::Ending::Running && form.ScreenIndex != model_.Index())
            return Fail(when + ": screen " + std::to_string(form.ScreenIndex) + " is shown where "
                + std::to_string(model_.Index()) + " is due");
        if (plain_.form.ScreenIndex != form.ScreenIndex)
            return Fail(when + ": the plain host shows another screen");
        if (auto damage = guarded_.host.Damage())
            return Fail(when + ": " + *damage);

        const ExpectedScreen expected = model_.Screen();
        pixelsTouched_ += Area(guarded_.host.FormCanvas()) + Area(plain_.host.FormCanvas());
        if (auto difference = expected.Compare(guarded_.host.FormCanvas()))
            return Fail(when + ": " + *difference);
        if (auto difference = expected.Compare(plain_.host.FormCanvas()))
            return Fail(when + ", on the plain host: " + *difference);

        const bool ended = model_.ending != Model::Ending::Running;
        if (guarded_.host.PointerVisible() != ended || plain_.host.PointerVisible() != ended)
            return Fail(when + ": the pointer is " + (ended ? "still hidden" : "shown"));
        if (form.CursorCount() != (ended ? 0 : -1))
            return Fail(when + ": the display count is " + std::to_string(form.CursorCount()));
        if (guarded_.host.WindowDestroyed() != ended || plain_.host.WindowDestroyed() != ended)
            return Fail(when + ": the window is " + (ended ? "still there" : "gone"));
        if (ended && guarded_.host.DefaultPointerSets() != 1)
            return Fail(when + ": the default pointer was set " + std::to_string(guarded_.host.DefaultPointerSets())
                + " times");
        return std::nullopt;
    }

    std::string Fail(const std::string& what) const { return what + "; inputs: " + log_.str(); }

    InputReader& in_;
    Model model_;
    Program guarded_;
    Program plain_;
    long long pixelsTouched_ = 0;
    std::ostringstream log_;
};

}

std::optional<std::string> PlayFormSession(std::span<const std::uint8_t> input)
{
    InputReader in(input);
    const std::uint8_t options = in.Byte();
    const runtime::PixelFormat format = options & 1 ? runtime::PixelFormat { 0, 8, 16 } : runtime::PixelFormat {};
    const Size size = ReadSize(in);
    try {
        Session session(in, size, format);
        return session.Play();
    } catch (const std::exception& error) {
        return std::string("the program raised \"") + error.what() + "\" while starting";
    }
}

}
