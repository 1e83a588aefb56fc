#pragma once
// The engine's exception family. The containers and strings throw its members on misuse, and every
// subsystem derives its own error classes from os_exception. Thrown by value, caught by reference.
// The throws of the strings and containers (os_throw.h) are defined with it.
#include "KyBase/b_s.h"
#include "KyBase/os_throw.h"

class os_exception {
public:
    virtual ~os_exception();
    // The base carries no message: null.
    virtual const char* what() const;
};

class os_logic_error : public os_exception {
public:
    explicit os_logic_error(const char* message);
    explicit os_logic_error(const b_s& message);
    const char* what() const override;

private:
    b_s m_message;
};

class os_invalid_argument : public os_logic_error {
public:
    using os_logic_error::os_logic_error;
};

class os_out_of_range : public os_logic_error {
public:
    using os_logic_error::os_logic_error;
};

class os_length_error : public os_logic_error {
public:
    using os_logic_error::os_logic_error;
};
