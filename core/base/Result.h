/*
 * Carries the outcome of a call as either a value or an Error, so the caller tests it before
 * taking one side.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvala {

// A failure that crosses a boundary as a value: a finished, human-readable
// description of what went wrong.
struct Error {
    std::string description;
};

template <typename T> class Result {
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Error error)
        : m_value(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    // Throws std::bad_variant_access when a value is held, as value() does when an Error is held.
    const Error& error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

template <> class Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    // Valid only after ok() answered false: on success the optional is empty, and dereferencing it
    // is not checked.
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

} // namespace corvala
