// The one helper that turns exceptions into status codes.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "kestra/error.h"
#include "tmlutil/no/ind/tml_guarded.h"

namespace {

constexpr tml::ErrorOrigin kOrigin{"no/ind/tml_example_module", 123};

TEST(Guarded, ExceptionsBecomeTheirCodes) {
    struct Case {
        const char* what;
        void (*raise)();
        int status;
    } cases[] = {
        {"host error", [] { throw Velk::Error::Exception(3802501); }, 3802501},
        {"out of memory", [] { throw std::bad_alloc(); }, KESTRA_ERR_NO_MEMORY},
        {"other standard exception", [] { throw std::runtime_error("broken"); }, KESTRA_ERR_STD_EXCEPTION},
        {"not an exception class", [] { throw 42; }, KESTRA_ERR_STD_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tml::Guarded(kOrigin, [&]() -> int {
                      c.raise();
                      return 0;
                  }),
                  c.status);
    }
    EXPECT_EQ(tml::Guarded(kOrigin, [] { return 7; }), 7);
}

TEST(Guarded, AHostErrorIsTakenUnchangedWithTheLocationAdded) {
    Velk::Error::Exception error(3803501, "detail");
    try {
        throw error;
    } catch (...) {
        try {
            throw;
        } catch (Velk::Error::Exception& e) {
            EXPECT_EQ(tml::StatusOfCurrentException(kOrigin), 3803501);
            ASSERT_FALSE(e.Locations().empty());
            EXPECT_EQ(e.Locations().back().first, "no/ind/tml_example_module");
            EXPECT_EQ(e.Locations().back().second, 123);
            EXPECT_EQ(e.Detail(), "detail");
        }
    }
}

}  // namespace
