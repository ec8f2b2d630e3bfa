#pragma once
// One owner for a system handle. Traits name the value type, the invalid
// value and the close function, so kinds with different invalid values
// (NULL and INVALID_HANDLE_VALUE for kernel handles) cannot be mixed up.
#include <utility>

template <class Traits>
class UniqueHandle {
public:
    using Value = typename Traits::Value;

    UniqueHandle() noexcept : value_(Traits::invalid()) {}
    explicit UniqueHandle(Value value) noexcept : value_(value) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Value get() const noexcept { return value_; }
    bool valid() const noexcept { return value_ != Traits::invalid(); }
    explicit operator bool() const noexcept { return valid(); }

    Value release() noexcept {
        Value v = value_;
        value_ = Traits::invalid();
        return v;
    }
    void reset(Value value = Traits::invalid()) noexcept {
        if (valid()) Traits::close(value_);
        value_ = value;
    }
    // For the functions that hand a new handle back through a pointer:
    // what was held is closed first, and the handle written there is owned.
    Value* put() noexcept {
        reset();
        return &value_;
    }

private:
    Value value_;
};
