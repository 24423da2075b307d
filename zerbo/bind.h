// bind: the engine's Lua binding layer on the Lua C API.
//
// Registers free functions and classes by name at global scope. A bound function checks the number and the
// Lua types of its arguments, converts them, calls the C++ function and pushes its result; a call that
// matches no registered signature raises the Lua error "No matching overload found, candidates:" followed by
// the function's signatures. The templates here only generate the per-signature glue (match, convert, call,
// push); everything else (errors, objects, metatables, registration) is in bind.cpp and shared by every
// binding, so an argument error reads the same everywhere.
//
// Parameter types: integral types, float, double, bool, std::string (by value or const reference),
// const char*, a registered class by reference or pointer, `Function` and `Table` (a Lua function or table by
// its stack index), any type that checks and converts itself (`SelfCheckedArg`), and lua_State* as the first
// parameter (handed through, not a script argument; for a free function bound as a method it comes before the
// object, which is then stack index 1). Result types: void, the same plain types, T* (engine-owned: collecting the
// Lua value frees nothing; null pushes nil), std::unique_ptr<T> and T by value (owned by Lua: the collector
// deletes it), and `Pushed` (the function pushed its results itself).
//
// Objects are full userdata holding a `Box`; every class has one `ClassInfo` per process and one metatable per
// Lua state, kept in the registry under the ClassInfo's address. The global of a class is its method table;
// calling it runs the constructor.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <limits>
#include <lua.hpp>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace bind {

// ---- Types --------------------------------------------------------------------------------------------------

// A type as error messages name it.
struct TypeDesc {
  const char* name;
};

// Process-wide facts about one bound C++ class; the name is the Lua-side name, set when it is registered.
struct ClassInfo {
  TypeDesc desc;
  void (*destroy)(void* object);
};

inline constexpr uint32_t kBoxMagic = 0x5a6f6278;

// The userdata block behind every bound object.
struct Box {
  uint32_t magic;
  bool owned;  // the collector deletes ptr
  const ClassInfo* cls;
  void* ptr;
};

// Result type of functions that push their results onto the Lua stack themselves.
struct Pushed {
  int count;
};

// One callable's signature, for error messages. result null means void; self set means a method.
struct Signature {
  const TypeDesc* result;
  const TypeDesc* self;
  const TypeDesc* const* args;
  int arg_count;
  bool constructor;
};

// One candidate of an overload set.
struct Overload {
  bool (*match)(lua_State* L);
  int (*invoke)(lua_State* L);
  const Signature* signature;
};

// Parameter types that check and convert a Lua value themselves: static `bool Check(lua_State*, int index)`,
// static `Get(lua_State*, int index)` returning the value handed to the C++ function, and the `TypeDesc kDesc`
// that error messages show.
template <class D>
concept SelfCheckedArg = requires(lua_State* L) {
  { D::Check(L, 1) } -> std::same_as<bool>;
  D::Get(L, 1);
  { D::kDesc } -> std::convertible_to<const TypeDesc&>;
};

// A Lua function argument; index is its stack index, valid during the call.
struct Function {
  int index;
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TFUNCTION; }
  static Function Get(lua_State*, int i) { return {i}; }
  static constexpr TypeDesc kDesc{"function"};
};

// A Lua table argument, by its stack index.
struct Table {
  int index;
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static Table Get(lua_State*, int i) { return {i}; }
  static constexpr TypeDesc kDesc{"table"};
};

// ---- Shared helpers (bind.cpp) --------------------------------------------------------------------------------

// Raises "No matching overload found, candidates:" with the callable's name (upvalue 1) and signatures.
[[noreturn]] void RaiseNoMatch(lua_State* L, const Signature* const* candidates, int count);
// Raises the C++ exception's text as a Lua error, prefixed with the caller's position. Call outside the catch.
[[noreturn]] void RaiseException(lua_State* L, const char* what);
// Raises a Lua error with the caller's position, printf-style (like luaL_error, but declared noreturn).
[[noreturn]] void RaiseError(lua_State* L, const char* fmt, ...);

// Pushes a new object of a registered class. Owned objects are deleted by the collector; if the class is not
// registered in this state, an owned object is deleted before the error is raised.
void PushObject(lua_State* L, void* object, const ClassInfo* cls, bool owned);
// Pushes an empty owned box of a registered class; the caller fills in ptr. The box frees nothing until then.
Box* PushEmptyBox(lua_State* L, const ClassInfo* cls);

// Overload sets: a closure over (name, overloads, count) that runs the first candidate that matches.
int DispatchOverloads(lua_State* L);

void SetGlobalFunction(lua_State* L, const char* name, lua_CFunction function);
void SetGlobalOverloads(lua_State* L, const char* name, const Overload* overloads, int count);

// Saturating conversion: NaN gives 0; values beyond the type's range give its limit.
template <class I>
inline I NumberToInteger(lua_Number n) {
  if (n >= static_cast<lua_Number>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  if (n >= static_cast<lua_Number>(std::numeric_limits<I>::min())) return static_cast<I>(n);
  return n != n ? I(0) : std::numeric_limits<I>::min();
}

// The object of class cls at index i, or null if the value is anything else (or an emptied box).
inline Box* ToBox(lua_State* L, int i, const ClassInfo* cls) {
  auto* box = static_cast<Box*>(lua_touserdata(L, i));
  if (box == nullptr || lua_objlen(L, i) != sizeof(Box)) return nullptr;
  if (box->magic != kBoxMagic || box->cls != cls || box->ptr == nullptr) return nullptr;
  return box;
}

// ---- Per-type glue --------------------------------------------------------------------------------------------

namespace detail {

template <class T>
void DestroyAs(void* object) {
  delete static_cast<T*>(object);
}

template <class T>
inline constexpr bool kIsObject = std::is_class_v<T> && !std::is_same_v<T, std::string> &&
                                  !std::is_same_v<T, Pushed> && !SelfCheckedArg<T>;

template <class T>
struct UniquePtrOf {
  using type = void;
};
template <class T, class D>
struct UniquePtrOf<std::unique_ptr<T, D>> {
  using type = T;
};

}  // namespace detail

template <class T>
inline ClassInfo gClass = {{"?"}, &detail::DestroyAs<T>};

namespace detail {

inline constexpr TypeDesc kIntDesc{"int"};
inline constexpr TypeDesc kUnsignedDesc{"unsigned int"};
inline constexpr TypeDesc kFloatDesc{"float"};
inline constexpr TypeDesc kNumberDesc{"number"};
inline constexpr TypeDesc kBoolDesc{"bool"};
inline constexpr TypeDesc kStringDesc{"string"};
inline constexpr TypeDesc kResultsDesc{""};  // results pushed by the function: not named

// The plain (non-object) value type behind a parameter or result type.
template <class P>
using Plain = std::remove_cvref_t<P>;

template <class P>
constexpr const TypeDesc* DescOf() {
  using D = Plain<P>;
  if constexpr (std::is_void_v<D>)
    return nullptr;
  else if constexpr (SelfCheckedArg<D>)
    return &D::kDesc;
  else if constexpr (std::is_pointer_v<D> && kIsObject<std::remove_cv_t<std::remove_pointer_t<D>>>)
    return &gClass<std::remove_cv_t<std::remove_pointer_t<D>>>.desc;
  else if constexpr (!std::is_void_v<typename UniquePtrOf<D>::type>)
    return &gClass<typename UniquePtrOf<D>::type>.desc;
  else if constexpr (kIsObject<D>)
    return &gClass<D>.desc;
  else if constexpr (std::is_same_v<D, bool>)
    return &kBoolDesc;
  else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>)
    return &kIntDesc;
  else if constexpr (std::is_integral_v<D>)
    return &kUnsignedDesc;
  else if constexpr (std::is_same_v<D, float>)
    return &kFloatDesc;
  else if constexpr (std::is_floating_point_v<D>)
    return &kNumberDesc;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, const char*>)
    return &kStringDesc;
  else if constexpr (std::is_same_v<D, Pushed>)
    return &kResultsDesc;
  else
    static_assert(sizeof(D) == 0, "type cannot cross the Lua binding");
}

// Does the Lua value at i convert to parameter type P? Numbers, booleans and strings must have exactly that
// Lua type (no string-to-number coercion), objects must be of exactly the registered class.
template <class P>
inline bool CheckArg(lua_State* L, int i) {
  using D = Plain<P>;
  if constexpr (SelfCheckedArg<D>)
    return D::Check(L, i);
  else if constexpr (std::is_pointer_v<D> && kIsObject<std::remove_cv_t<std::remove_pointer_t<D>>>)
    return ToBox(L, i, &gClass<std::remove_cv_t<std::remove_pointer_t<D>>>) != nullptr;
  else if constexpr (kIsObject<D>)
    return ToBox(L, i, &gClass<D>) != nullptr;
  else if constexpr (std::is_same_v<D, bool>)
    return lua_type(L, i) == LUA_TBOOLEAN;
  else if constexpr (std::is_arithmetic_v<D>)
    return lua_type(L, i) == LUA_TNUMBER;
  else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, const char*>)
    return lua_type(L, i) == LUA_TSTRING;
  else
    static_assert(sizeof(D) == 0, "type cannot be a bound parameter");
}

// Converts the (already checked) Lua value at i to something that binds to parameter type P.
template <class P>
inline decltype(auto) GetArg(lua_State* L, int i) {
  using D = Plain<P>;
  if constexpr (SelfCheckedArg<D>) {
    return D::Get(L, i);
  } else if constexpr (std::is_pointer_v<D> && kIsObject<std::remove_cv_t<std::remove_pointer_t<D>>>) {
    return static_cast<D>(static_cast<Box*>(lua_touserdata(L, i))->ptr);
  } else if constexpr (kIsObject<D>) {
    return *static_cast<D*>(static_cast<Box*>(lua_touserdata(L, i))->ptr);
  } else if constexpr (std::is_same_v<D, bool>) {
    return lua_toboolean(L, i) != 0;
  } else if constexpr (std::is_integral_v<D>) {
    return NumberToInteger<D>(lua_tonumber(L, i));
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(lua_tonumber(L, i));
  } else if constexpr (std::is_same_v<D, std::string>) {
    size_t length = 0;
    const char* text = lua_tolstring(L, i, &length);
    return std::string(text, length);
  } else {
    return lua_tostring(L, i);
  }
}

// Pushes a result; returns how many values were pushed.
template <class R>
inline int PushResult(lua_State* L, R&& value) {
  using D = Plain<R>;
  if constexpr (std::is_same_v<D, Pushed>) {
    return value.count;
  } else if constexpr (std::is_pointer_v<D> && kIsObject<std::remove_cv_t<std::remove_pointer_t<D>>>) {
    using T = std::remove_cv_t<std::remove_pointer_t<D>>;
    if (value == nullptr)
      lua_pushnil(L);
    else
      PushObject(L, const_cast<T*>(value), &gClass<T>, false);
    return 1;
  } else if constexpr (!std::is_void_v<typename UniquePtrOf<D>::type>) {
    using T = typename UniquePtrOf<D>::type;
    if (value == nullptr)
      lua_pushnil(L);
    else
      PushObject(L, value.release(), &gClass<T>, true);
    return 1;
  } else if constexpr (kIsObject<D>) {
    PushObject(L, new D(std::forward<R>(value)), &gClass<D>, true);
    return 1;
  } else if constexpr (std::is_same_v<D, bool>) {
    lua_pushboolean(L, value);
    return 1;
  } else if constexpr (std::is_arithmetic_v<D>) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
  } else if constexpr (std::is_same_v<D, std::string>) {
    lua_pushlstring(L, value.data(), value.size());
    return 1;
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    lua_pushstring(L, value);
    return 1;
  } else {
    static_assert(sizeof(D) == 0, "type cannot be a bound result");
  }
}

// Exact arity, then each argument's type, arguments starting at stack index `first`.
template <class... A, size_t... I>
inline bool MatchArgs(lua_State* L, int first, std::index_sequence<I...>) {
  return lua_gettop(L) == first - 1 + int(sizeof...(A)) && (CheckArg<A>(L, first + int(I)) && ...);
}

template <class R, class Call>
inline int CallAndPush(lua_State* L, Call&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    return PushResult<R>(L, call());
  }
}

template <class R, class Self, class... A>
struct SignatureOf {
  static constexpr const TypeDesc* kArgs[] = {DescOf<A>()..., nullptr};
  static constexpr Signature kValue = {DescOf<R>(), DescOf<Self>(), kArgs, int(sizeof...(A)), false};
};

template <class T, class... A>
struct ConstructorSignature {
  static constexpr const TypeDesc* kArgs[] = {DescOf<A>()..., nullptr};
  static constexpr Signature kValue = {nullptr, nullptr, kArgs, int(sizeof...(A)), true};
};

// Runs a matched callable; a C++ exception from it becomes a Lua error once its handler has finished.
template <class Thunk>
inline int Guarded(lua_State* L) {
  const char* what;
  try {
    return Thunk::Invoke(L);
  } catch (const std::exception& e) {
    lua_pushstring(L, e.what());
    what = lua_tostring(L, -1);
  }
  RaiseException(L, what);
}

// The lua_CFunction of a single-signature callable.
template <class Thunk>
int Entry(lua_State* L) {
  if (!Thunk::Match(L)) [[unlikely]] {
    static constexpr const Signature* kCandidates[] = {&Thunk::kSignature};
    RaiseNoMatch(L, kCandidates, 1);
  }
  return Guarded<Thunk>(L);
}

template <class... Thunk>
inline constexpr Overload kOverloads[] = {{&Thunk::Match, &Guarded<Thunk>, &Thunk::kSignature}...};

// ---- Thunks: free functions, methods, constructors ------------------------------------------------------------

template <auto F, class Fn = decltype(F)>
struct FunctionThunk;

template <auto F, class R, class... A>
struct FunctionThunk<F, R (*)(A...)> {
  static constexpr const Signature& kSignature = SignatureOf<R, void, A...>::kValue;
  static bool Match(lua_State* L) { return MatchArgs<A...>(L, 1, std::index_sequence_for<A...>()); }
  static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    return CallAndPush<R>(L, [L] { return F(GetArg<A>(L, 1 + int(I))...); });
  }
};

// lua_State* as the first parameter is handed through and is not a script argument.
template <auto F, class R, class... A>
struct FunctionThunk<F, R (*)(lua_State*, A...)> {
  static constexpr const Signature& kSignature = SignatureOf<R, void, A...>::kValue;
  static bool Match(lua_State* L) { return MatchArgs<A...>(L, 1, std::index_sequence_for<A...>()); }
  static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    return CallAndPush<R>(L, [L] { return F(L, GetArg<A>(L, 1 + int(I))...); });
  }
};

template <auto F, class R, class... A>
struct FunctionThunk<F, R (*)(A...) noexcept> : FunctionThunk<static_cast<R (*)(A...)>(F)> {};

// Methods of T; the member may belong to a base class C of T. Self is stack index 1.
template <class T, auto M, class Fn = decltype(M)>
struct MethodThunk;

template <class T, class C, class R, class... A>
struct MethodThunkBase {
  static_assert(std::is_base_of_v<C, T>, "method of an unrelated class");
  static constexpr const Signature& kSignature = SignatureOf<R, T&, A...>::kValue;
  static bool Match(lua_State* L) {
    return ToBox(L, 1, &gClass<T>) != nullptr && MatchArgs<A...>(L, 2, std::index_sequence_for<A...>());
  }
  static T& Self(lua_State* L) { return *static_cast<T*>(static_cast<Box*>(lua_touserdata(L, 1))->ptr); }
};

#define BIND_METHOD_THUNK(QUALIFIERS)                                                                             \
  template <class T, auto M, class C, class R, class... A>                                                        \
  struct MethodThunk<T, M, R (C::*)(A...) QUALIFIERS> : MethodThunkBase<T, C, R, A...> {                          \
    using Base = MethodThunkBase<T, C, R, A...>;                                                                  \
    static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }                          \
    template <size_t... I>                                                                                        \
    static int Call(lua_State* L, std::index_sequence<I...>) {                                                    \
      return CallAndPush<R>(L, [L] { return (static_cast<C&>(Base::Self(L)).*M)(GetArg<A>(L, 2 + int(I))...); }); \
    }                                                                                                             \
  };
BIND_METHOD_THUNK()
BIND_METHOD_THUNK(const)
BIND_METHOD_THUNK(noexcept)
BIND_METHOD_THUNK(const noexcept)
#undef BIND_METHOD_THUNK

// A free function whose first parameter is the object serves as a method too.
template <class T, auto M, class R, class S, class... A>
struct MethodThunk<T, M, R (*)(S, A...)> : MethodThunkBase<T, std::remove_cvref_t<std::remove_pointer_t<S>>, R, A...> {
  using Base = MethodThunkBase<T, std::remove_cvref_t<std::remove_pointer_t<S>>, R, A...>;
  static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    return CallAndPush<R>(L, [L] {
      if constexpr (std::is_pointer_v<S>)
        return M(&Base::Self(L), GetArg<A>(L, 2 + int(I))...);
      else
        return M(Base::Self(L), GetArg<A>(L, 2 + int(I))...);
    });
  }
};

// The same with lua_State* first: the function gets the state, and the object stays at stack index 1.
template <class T, auto M, class R, class S, class... A>
struct MethodThunk<T, M, R (*)(lua_State*, S, A...)>
    : MethodThunkBase<T, std::remove_cvref_t<std::remove_pointer_t<S>>, R, A...> {
  using Base = MethodThunkBase<T, std::remove_cvref_t<std::remove_pointer_t<S>>, R, A...>;
  static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    return CallAndPush<R>(L, [L] {
      if constexpr (std::is_pointer_v<S>)
        return M(L, &Base::Self(L), GetArg<A>(L, 2 + int(I))...);
      else
        return M(L, Base::Self(L), GetArg<A>(L, 2 + int(I))...);
    });
  }
};

// Constructor call through the class table's __call: index 1 is the class table, arguments follow.
template <class T, class... A>
struct ConstructorThunk {
  static constexpr const Signature& kSignature = ConstructorSignature<T, A...>::kValue;
  static bool Match(lua_State* L) { return MatchArgs<A...>(L, 2, std::index_sequence_for<A...>()); }
  static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    Box* box = PushEmptyBox(L, &gClass<T>);
    box->ptr = new T(GetArg<A>(L, 2 + int(I))...);
    return 1;
  }
};

// A constructor written as a free function R F(lua_State*, A...) that makes and pushes the object itself (for
// objects that keep Lua values beside them). Index 1 is the class table, arguments follow.
template <auto F, class Fn = decltype(F)>
struct FactoryThunk;

template <auto F, class R, class... A>
struct FactoryThunk<F, R (*)(lua_State*, A...)> {
  static constexpr const Signature& kSignature = ConstructorSignature<void, A...>::kValue;
  static bool Match(lua_State* L) { return MatchArgs<A...>(L, 2, std::index_sequence_for<A...>()); }
  static int Invoke(lua_State* L) { return Call(L, std::index_sequence_for<A...>()); }
  template <size_t... I>
  static int Call(lua_State* L, std::index_sequence<I...>) {
    return CallAndPush<R>(L, [L] { return F(L, GetArg<A>(L, 2 + int(I))...); });
  }
};

}  // namespace detail

// Argument lists for classes with several constructors.
template <class... A>
struct Args {};

// ---- Registration ---------------------------------------------------------------------------------------------

// The non-template part of a class registration. While it lives, the method table, the instance metatable and
// the class table's metatable are on the Lua stack.
class ClassRegistration {
 public:
  ClassRegistration(lua_State* L, const char* name, ClassInfo* cls);
  ~ClassRegistration();  // sets the global and pops
  ClassRegistration(const ClassRegistration&) = delete;
  ClassRegistration& operator=(const ClassRegistration&) = delete;

 protected:
  void AddMethod(const char* name, lua_CFunction function);
  void AddMethodOverloads(const char* name, const Overload* overloads, int count);
  void SetConstructor(lua_CFunction function);
  void SetConstructorOverloads(const Overload* overloads, int count);
  void SetToString(lua_CFunction function);

 private:
  lua_State* L_;
  const char* name_;
  int base_;  // stack index of the method table
};

template <class T>
class Class : public ClassRegistration {
 public:
  Class(lua_State* L, const char* name) : ClassRegistration(L, name, &gClass<T>) {}

  // Class<T>(L, "T").Constructor<int, std::string>() makes T(1, "x") callable from Lua as T(1, "x").
  template <class... A>
  Class& Constructor() {
    SetConstructor(&detail::Entry<detail::ConstructorThunk<T, A...>>);
    return *this;
  }
  // Several constructors: Constructors<Args<>, Args<int>>().
  template <class... ArgLists>
  Class& Constructors() {
    SetConstructorOverloads(OverloadsFor(static_cast<ArgLists*>(nullptr)...), int(sizeof...(ArgLists)));
    return *this;
  }
  // Class<T>(L, "T").Factory<&MakeT>() with `Pushed MakeT(lua_State*, A...)`: T(a...) from Lua calls MakeT.
  template <auto F>
  Class& Factory() {
    SetConstructor(&detail::Entry<detail::FactoryThunk<F>>);
    return *this;
  }
  // A constructor that checks its own arguments (index 1 is the class table, upvalue 1 the class's name).
  Class& RawConstructor(lua_CFunction function) {
    SetConstructor(function);
    return *this;
  }
  // One member function (or a free function taking the object first); several make an overload set.
  template <auto... M>
  Class& Method(const char* name) {
    static_assert(sizeof...(M) > 0);
    if constexpr (sizeof...(M) == 1)
      AddMethod(name, &detail::Entry<detail::MethodThunk<T, M...>>);
    else
      AddMethodOverloads(name, detail::kOverloads<detail::MethodThunk<T, M>...>, int(sizeof...(M)));
    return *this;
  }
  // __tostring from a method or free function returning a string.
  template <auto M>
  Class& ToString() {
    SetToString(&detail::Entry<detail::MethodThunk<T, M>>);
    return *this;
  }

 private:
  template <class... Lists>
  static const Overload* OverloadsFor(Lists*...) {
    return detail::kOverloads<typename ConstructorOf<Lists>::type...>;
  }
  template <class List>
  struct ConstructorOf;
  template <class... A>
  struct ConstructorOf<Args<A...>> {
    using type = detail::ConstructorThunk<T, A...>;
  };
};

// Free functions at global scope: Def<&f>("f"), or Def<&f, &g>("f") for an overload set.
template <auto... F>
void Def(lua_State* L, const char* name) {
  static_assert(sizeof...(F) > 0);
  if constexpr (sizeof...(F) == 1)
    SetGlobalFunction(L, name, &detail::Entry<detail::FunctionThunk<F...>>);
  else
    SetGlobalOverloads(L, name, detail::kOverloads<detail::FunctionThunk<F>...>, int(sizeof...(F)));
}

}  // namespace bind
