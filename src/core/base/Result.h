#pragma once

#include <utility>
#include <variant>

namespace purrlot {

// What a reader of another tool's bytes returns: a value, or the reason it has none.
// Callers must look before they take; there is no flag to forget to check.
template <typename E> struct Failure {
    E error;
};

template <typename E> Failure<E> fail(E error) { return Failure<E>{std::move(error)}; }

template <typename T, typename E> class Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const E& error() const { return std::get<1>(m_state); }

    const T* operator->() const { return &value(); }
    const T& operator*() const& { return value(); }

    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, E> m_state;
};

} // namespace purrlot
