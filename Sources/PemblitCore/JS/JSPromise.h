#pragma once

// JSPromise<T>: a one-shot value-or-error bound to one JSLoop, with the observable order
// of ECMAScript promises: reactions never run synchronously, each delivered reaction is a
// microtask of its own in registration order, and adopting another promise takes its
// outcome two microtasks later (the extra job of thenable resolution).
//
// A JSPromise is a handle: copies share one settlement. T may be void (completion only).
// Errors are std::exception_ptr (most often a JSError); handlers fail by throwing.
// A rejection nobody handles is dropped silently, as the helper has no unhandled-rejection
// tracking. Everything runs on the loop's thread, except value(), which blocks another
// thread until the promise settles.
//
// Handlers are stored in std::function, so they must be copy-constructible.

#include "PemblitCore/JS/JSError.h"
#include "PemblitCore/JS/JSLoop.h"

#include <concepts>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace pemblit {

template <class T> class JSPromise;

namespace detail {

template <class X> struct IsJSPromise : std::false_type {};
template <class X> struct IsJSPromise<JSPromise<X>> : std::true_type {
    using Value = X;
};

template <class T, class F> struct FulfilHandlerResult {
    using type = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
};
template <class F> struct FulfilHandlerResult<void, F> {
    using type = std::remove_cvref_t<std::invoke_result_t<F&>>;
};

} // namespace detail

template <class T> class JSPromise {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // What a reaction receives: success with the value, or failure with the error.
    class Result {
    public:
        static Result success(Value value) { return Result(std::in_place_index<0>, std::move(value)); }
        static Result failure(std::exception_ptr error) { return Result(std::in_place_index<1>, error); }
        bool ok() const { return m_storage.index() == 0; }
        const Value& value() const { return std::get<0>(m_storage); }
        std::exception_ptr error() const { return ok() ? nullptr : std::get<1>(m_storage); }
        // The value, or the error rethrown.
        const Value& get() const
        {
            if (!ok()) std::rethrow_exception(std::get<1>(m_storage));
            return std::get<0>(m_storage);
        }

    private:
        template <size_t I, class A>
        Result(std::in_place_index_t<I> index, A&& a) : m_storage(index, std::forward<A>(a))
        {}
        std::variant<Value, std::exception_ptr> m_storage;
    };

    using Reaction = std::function<void(const Result&)>;
    using Resolver = std::conditional_t<std::is_void_v<T>, std::function<void()>, std::function<void(Value)>>;
    using Rejecter = std::function<void(std::exception_ptr)>;

    // A pending promise.
    explicit JSPromise(JSLoop& loop) : m_core(std::make_shared<Core>(&loop)) {}

    // A pending promise whose executor runs at once with a resolve and a reject function.
    // An executor that throws rejects the promise, unless it settled it already.
    template <class Executor>
    requires std::invocable<Executor&, Resolver, Rejecter> JSPromise(JSLoop& loop, Executor&& executor)
        : JSPromise(loop)
    {
        std::shared_ptr<Core> core = m_core;
        Resolver resolver;
        if constexpr (std::is_void_v<T>)
            resolver = [core] { settle(core, Result::success({})); };
        else
            resolver = [core](Value value) { settle(core, Result::success(std::move(value))); };
        Rejecter rejecter = [core](std::exception_ptr error) { settle(core, Result::failure(error)); };
        try {
            executor(resolver, rejecter);
        } catch (...) {
            settle(core, Result::failure(std::current_exception()));
        }
    }

    static JSPromise resolved(Value value, JSLoop& loop) requires(!std::is_void_v<T>)
    {
        JSPromise promise(loop);
        promise.resolve(std::move(value));
        return promise;
    }
    static JSPromise resolved(JSLoop& loop) requires std::is_void_v<T>
    {
        JSPromise promise(loop);
        promise.resolve();
        return promise;
    }
    static JSPromise rejected(std::exception_ptr error, JSLoop& loop)
    {
        JSPromise promise(loop);
        promise.reject(error);
        return promise;
    }
    template <class E>
    requires(!std::same_as<std::decay_t<E>, std::exception_ptr>) static JSPromise
        rejected(E&& error, JSLoop& loop)
    {
        return rejected(std::make_exception_ptr(std::forward<E>(error)), loop);
    }

    // Settling. A second settlement, or a direct one while adopting, is ignored silently.
    void resolve(Value value) const { settle(m_core, Result::success(std::move(value))); }
    void resolve() const requires std::is_void_v<T> { settle(m_core, Result::success({})); }
    void reject(std::exception_ptr error) const { settle(m_core, Result::failure(error)); }
    template <class E>
    requires(!std::same_as<std::decay_t<E>, std::exception_ptr>) void reject(E&& error) const
    {
        reject(std::make_exception_ptr(std::forward<E>(error)));
    }
    void settleWith(const Result& result) const { settle(m_core, result); }

    // Takes the outcome of `other`, two microtasks after it is (or was) settled. Ignored
    // when this promise is settled or already adopting. Adopting itself never settles.
    void resolveAdopting(const JSPromise& other) const
    {
        if (m_core->result || m_core->adopting) return;
        m_core->adopting = true;
        if (other.m_core == m_core) return; // pending for good; registering on itself would only make a cycle
        std::shared_ptr<Core> self = m_core;
        std::shared_ptr<Core> target = other.m_core;
        m_core->loop->microtask([self, target] {
            addReaction(target, [self](const Result& result) {
                self->adopting = false;
                settle(self, result);
            });
        });
    }

    // Registers a callback for the result; it always runs in a microtask of its own.
    void observe(Reaction reaction) const { addReaction(m_core, std::move(reaction)); }

    // then(onFulfilled[, onRejected]): handler results are taken as plain values.
    template <class F, class R = std::nullptr_t>
    auto then(F onFulfilled, R onRejected = nullptr) const
        -> JSPromise<typename detail::FulfilHandlerResult<T, F>::type>
    {
        using U = typename detail::FulfilHandlerResult<T, F>::type;
        static_assert(!detail::IsJSPromise<std::decay_t<U>>::value,
                      "a handler that returns a promise belongs in thenFlat");
        JSPromise<U> derived(*m_core->loop);
        addReaction(m_core, [derived, onFulfilled, onRejected](const Result& result) mutable {
            try {
                if (result.ok()) {
                    deliver<U>(derived,
                               [&]() -> decltype(auto) { return invokeFulfil(onFulfilled, result); });
                } else if constexpr (std::is_null_pointer_v<R>) {
                    derived.reject(result.error());
                } else {
                    deliver<U>(derived, [&]() -> decltype(auto) { return onRejected(result.error()); });
                }
            } catch (...) {
                derived.reject(std::current_exception());
            }
        });
        return derived;
    }

    // thenFlat(onFulfilled[, onRejected]): both handlers return a JSPromise<U>, which the
    // derived promise adopts; a handler that throws rejects it directly.
    template <class F, class R = std::nullptr_t>
    auto thenFlat(F onFulfilled, R onRejected = nullptr) const -> JSPromise<
        typename detail::IsJSPromise<std::decay_t<typename detail::FulfilHandlerResult<T, F>::type>>::Value>
    {
        using P = std::decay_t<typename detail::FulfilHandlerResult<T, F>::type>;
        static_assert(detail::IsJSPromise<P>::value, "thenFlat handlers return a JSPromise");
        P derived(*m_core->loop);
        addReaction(m_core, [derived, onFulfilled, onRejected](const Result& result) mutable {
            try {
                if (result.ok()) {
                    derived.resolveAdopting(invokeFulfil(onFulfilled, result));
                } else if constexpr (std::is_null_pointer_v<R>) {
                    derived.reject(result.error());
                } else {
                    derived.resolveAdopting(onRejected(result.error()));
                }
            } catch (...) {
                derived.reject(std::current_exception());
            }
        });
        return derived;
    }

    // catch: the handler maps an error to a value of the same type (or throws).
    template <class R> JSPromise catchError(R onRejected) const
    {
        if constexpr (std::is_void_v<T>)
            return then([] {}, std::move(onRejected));
        else
            return then([](const Value& value) -> Value { return value; }, std::move(onRejected));
    }

    // finally: runs the body, then settles like this promise, as Promise.prototype.finally.
    JSPromise finally(std::function<void()> body) const
    {
        JSLoop* loop = m_core->loop;
        auto onRejected = [body, loop](std::exception_ptr error) {
            body();
            return JSPromise<void>::resolved(*loop).then([error]() -> T { std::rethrow_exception(error); });
        };
        if constexpr (std::is_void_v<T>) {
            return thenFlat(
                [body, loop] {
                    body();
                    return JSPromise<void>::resolved(*loop).then([] {});
                },
                onRejected);
        } else {
            return thenFlat(
                [body, loop](const Value& value) {
                    body();
                    return JSPromise<void>::resolved(*loop).then([value]() -> T { return value; });
                },
                onRejected);
        }
    }

    bool isPending() const { return !m_core->result; }
    std::optional<Result> settled() const { return m_core->result; }
    JSLoop& loop() const { return *m_core->loop; }
    // Same promise (shared settlement).
    bool operator==(const JSPromise& other) const { return m_core == other.m_core; }

    // For code off the loop: blocks the calling thread until the promise settles, then
    // returns the value or throws the error. The reaction is registered by a task posted
    // to the loop. Never call it on the loop's own thread.
    T value() const
    {
        struct Waiter {
            std::mutex lock;
            std::condition_variable ready;
            std::optional<Result> result;
        };
        auto waiter = std::make_shared<Waiter>();
        std::shared_ptr<Core> core = m_core;
        core->loop->post([core, waiter] {
            addReaction(core, [waiter](const Result& result) {
                std::lock_guard<std::mutex> guard(waiter->lock);
                waiter->result = result;
                waiter->ready.notify_all();
            });
        });
        std::unique_lock<std::mutex> guard(waiter->lock);
        waiter->ready.wait(guard, [&] { return waiter->result.has_value(); });
        if constexpr (std::is_void_v<T>)
            waiter->result->get();
        else
            return waiter->result->get();
    }

private:
    template <class> friend class JSPromise;

    struct Core {
        explicit Core(JSLoop* loop) : loop(loop) {}
        JSLoop* loop;
        std::optional<Result> result; // absent while pending
        std::vector<Reaction> reactions;
        bool adopting = false;
    };

    static void settle(const std::shared_ptr<Core>& core, const Result& result)
    {
        if (core->result || core->adopting) return;
        core->result = result;
        std::vector<Reaction> reactions = std::move(core->reactions);
        core->reactions.clear();
        for (Reaction& reaction : reactions)
            core->loop->microtask([core, reaction = std::move(reaction)] { reaction(*core->result); });
    }

    static void addReaction(const std::shared_ptr<Core>& core, Reaction reaction)
    {
        if (!core->result)
            core->reactions.push_back(std::move(reaction));
        else
            core->loop->microtask([core, reaction = std::move(reaction)] { reaction(*core->result); });
    }

    template <class F> static decltype(auto) invokeFulfil(F& handler, const Result& result)
    {
        if constexpr (std::is_void_v<T>)
            return handler();
        else
            return handler(result.value());
    }

    template <class U, class G> static void deliver(const JSPromise<U>& derived, G&& produce)
    {
        if constexpr (std::is_void_v<U>) {
            produce();
            derived.resolve();
        } else {
            derived.resolve(produce());
        }
    }

    std::shared_ptr<Core> m_core;
};

} // namespace pemblit
