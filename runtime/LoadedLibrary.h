#pragma once

#include <optional>
#include <string>

namespace runtime {

// A library loaded while the program runs (dlopen) rather than by the dynamic loader at start,
// so that a start that never needs it neither loads it nor binds it. Every symbol is bound as
// it is loaded, so that a library that lacks one is refused here, not used half-way.
class LoadedLibrary {
public:
    // `file` is a soname, found as the loader finds libraries, or a path. nullopt where it cannot
    // be loaded; `why` is then the loader's reason, where asked for.
    [[nodiscard]] static std::optional<LoadedLibrary> Open(const char* file, std::string* why = nullptr);

    LoadedLibrary(LoadedLibrary&& other) noexcept;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(LoadedLibrary&&) = delete;
    // Unloads it, unless it is kept.
    ~LoadedLibrary();

    // The address of `name`, or null where the library has no such symbol.
    [[nodiscard]] void* Symbol(const char* name) const;

    // Sets `function` to the library's function `name`; a missing one leaves the library
    // incomplete.
    template <typename Function> void Find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(Symbol(name));
        complete_ = complete_ && function != nullptr;
    }
    // Whether every function asked for by Find was there.
    [[nodiscard]] bool Complete() const { return complete_; }

    // Keeps the library loaded for the rest of the process, whatever becomes of this.
    void Keep() { handle_ = nullptr; }

private:
    explicit LoadedLibrary(void* handle)
        : handle_(handle)
    {
    }

    void* handle_;
    bool complete_ = true;
};

}
