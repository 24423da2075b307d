// The Lua binding layer: free functions, overloads, classes, constructors, methods, ownership, __tostring and
// the argument errors, against a bare Lua state.
#include "bind.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "LuaRun.h"

namespace {

// ---- Things to bind -------------------------------------------------------------------------------------------

int Add(int a, int b) { return a + b; }
// A const reference and a by-value string check that both parameter forms convert from a Lua
// string.
std::string Join(const std::string& a, std::string b) { return a + "|" + b; }
const char* Greeting() { return "hello"; }
// This is the largest unsigned value, which a signed 32-bit conversion would turn negative.
unsigned Big() { return 0xFFFFFFFFu; }
float Half(float x) { return x / 2; }
double Precise(double x) { return x * 3; }
bool Not(bool b) { return !b; }
// This is Poke's only effect, and it is checked after all the cases have run.
int gSideEffect = 0;
void Poke(int v) { gSideEffect = v; }
// The exception must turn into a Lua error that carries this message.
int Throws(int) { throw std::runtime_error("broken on purpose"); }
// This covers integers beyond 32 bits, such as 2^40.
long long Wide(long long v) { return v; }

// These three are bound under the one name 'Pick', and the binding chooses among them by argument
// count and type.
std::string PickInt(int) { return "int"; }
std::string PickString(const char*) { return "string"; }
std::string PickTwo(int, int) { return "two"; }

// Pushes its own results: the number of arguments it was handed and the stack depth it saw.
bind::Pushed Stacky(lua_State* L, int a) {
  // The arguments stay on the stack under whatever the function pushes. With the single argument
  // at index 1, the depth is 2 after the first push, and the count of 2 tells the binding to
  // return the top two values.
  lua_pushinteger(L, a);
  lua_pushinteger(L, lua_gettop(L));
  return {2};
}

// A base class, so a method bound from Shape is reached through Counter objects.
struct Shape {
  virtual ~Shape() = default;
  int Sides() const { return sides_; }
  int sides_ = 0;
};

// This counts live Counters, copies included, so the collector tests can check that every
// construction is matched by one destruction.
int gCounters = 0;
struct Counter : Shape {
  Counter() : Counter(0) {}
  explicit Counter(int start) : value(start) { ++gCounters; }
  Counter(const Counter& other) : Shape(other), value(other.value) { ++gCounters; }
  ~Counter() override { --gCounters; }
  int Increment(int by) { return value += by; }
  int Get() const { return value; }
  void Absorb(const Counter& other) { value += other.value; }
  std::string Describe() const { return "<counter " + std::to_string(value) + ">"; }
  int value;
};

// Free functions take the object by const reference, pointer and reference. Bound as methods, they
// receive the object as their first argument.
int Twice(const Counter& c) { return c.value * 2; }
int Thrice(Counter* c) { return c->value * 3; }
int SetTo(Counter& c, int v) { return c.value = v; }
int SetToSum(Counter& c, int a, int b) { return c.value = a + b; }
// Returning by value or by unique_ptr hands the object to Lua, and a null unique_ptr comes back as
// nil.
Counter MakeByValue(int v) { return Counter(v); }
std::unique_ptr<Counter> MakeOwned(int v) { return std::make_unique<Counter>(v); }
std::unique_ptr<Counter> MakeNothing() { return nullptr; }
// An engine-owned object that Lua must never delete. Tests that change it set it back to 7.
Counter gStaticCounter(7);
Counter* GetStatic() { return &gStaticCounter; }
Counter* GetNull() { return nullptr; }
int Sum(Counter* a, Counter& b) { return a->value + b.value; }

// A second registered class, used to check that one class's object is refused where another is
// expected.
struct Other {
  int Get() const { return 1; }
};
struct Hidden {};  // never registered
// Returning a pointer to an unregistered class raises an error that names the class as '?'.
Hidden* GetHidden() {
  static Hidden hidden;
  return &hidden;
}

// Calls the function with the table's length; a Lua error from it goes on up.
int Apply(lua_State* L, bind::Function f, bind::Table t) {
  // f.index and t.index are the argument positions on the stack, so the function is copied to the
  // top before the call.
  lua_pushvalue(L, f.index);
  lua_pushinteger(L, lua_objlen(L, t.index));
  lua_call(L, 1, 1);
  int result = int(lua_tointeger(L, -1));
  // The result is popped so the stack is back as it was before the call.
  lua_pop(L, 1);
  return result;
}

// A method that sees the state: whether index 1 is the very object it was called on.
bool IsSelf(lua_State* L, Counter& c, int value) {
  // Index 1 holds the userdata box of the object the method was called on. Comparing its ptr with
  // &c shows the binding passed that very object.
  auto* box = static_cast<bind::Box*>(lua_touserdata(L, 1));
  return box && box->ptr == &c && c.value == value;
}

// A constructor that makes its object itself and keeps a Lua value beside it.
bind::Pushed MakeTagged(lua_State* L, int value, bind::Function tag) {
  // This pushes a boxed new Counter under Counter's class, so the object behaves as a Counter even
  // though the class being registered is Tagged.
  bind::PushObject(L, new Counter(value), &bind::gClass<Counter>, true);
  lua_newtable(L);
  lua_pushvalue(L, tag.index);
  lua_setfield(L, -2, "tag");
  // lua_setfenv pops the table and makes it the userdata's environment. Only the object is left on
  // the stack, hence the count of 1.
  lua_setfenv(L, -2);
  return {1};
}

// A class whose constructor is a factory; its objects are Counters.
struct Tagged {};

// A parameter type that checks itself: an even number.
struct Even {
  int value;
  // Check accepts only numbers whose integer part is even, so HalfOf(3) finds no overload. kDesc
  // supplies the name 'even' shown in the candidate list.
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER && int(lua_tointeger(L, i)) % 2 == 0; }
  static Even Get(lua_State* L, int i) { return {int(lua_tointeger(L, i))}; }
  static constexpr bind::TypeDesc kDesc{"even"};
};
int HalfOf(Even e) { return e.value / 2; }

struct Fragile {
  explicit Fragile(const std::string& kind) {
    // The exception's message reaches Lua as the error text.
    if (kind != "ok") throw std::invalid_argument("bad kind '" + kind + "'");
  }
};

// ---- Fixture --------------------------------------------------------------------------------------------------

class Bind : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count is reset because objects from an earlier test may have changed it.
    gCounters = 0;
    L = luaL_newstate();
    luaL_openlibs(L);
    bind::Def<&Add>(L, "Add");
    bind::Def<&Join>(L, "Join");
    bind::Def<&Greeting>(L, "Greeting");
    bind::Def<&Big>(L, "Big");
    bind::Def<&Half>(L, "Half");
    bind::Def<&Precise>(L, "Precise");
    bind::Def<&Not>(L, "Not");
    bind::Def<&Poke>(L, "Poke");
    bind::Def<&Throws>(L, "Throws");
    bind::Def<&Wide>(L, "Wide");
    // Several functions under one name form an overload set, and error messages list its
    // candidates in this order.
    bind::Def<&PickInt, &PickString, &PickTwo>(L, "Pick");
    bind::Def<&Stacky>(L, "Stacky");
    bind::Def<&MakeByValue>(L, "MakeByValue");
    bind::Def<&MakeOwned>(L, "MakeOwned");
    bind::Def<&MakeNothing>(L, "MakeNothing");
    bind::Def<&GetStatic>(L, "GetStatic");
    bind::Def<&GetNull>(L, "GetNull");
    bind::Def<&Sum>(L, "Sum");
    bind::Def<&GetHidden>(L, "GetHidden");
    bind::Def<&Apply>(L, "Apply");
    bind::Def<&HalfOf>(L, "HalfOf");
    // Counter gets two constructors, a Set overload pair, a method from the base class, free
    // functions as methods, and a __tostring from Describe.
    bind::Class<Counter>(L, "Counter")
        .Constructors<bind::Args<>, bind::Args<int>>()
        .Method<&Counter::Increment>("Increment")
        .Method<&Counter::Get>("Get")
        .Method<&Counter::Absorb>("Absorb")
        .Method<&Shape::Sides>("Sides")
        .Method<&Twice>("Twice")
        .Method<&Thrice>("Thrice")
        .Method<&SetTo, &SetToSum>("Set")
        .Method<&IsSelf>("IsSelf")
        .ToString<&Counter::Describe>();
    // Factory takes the place of a constructor, so calling Tagged runs MakeTagged.
    bind::Class<Tagged>(L, "Tagged").Factory<&MakeTagged>();
    bind::Class<Other>(L, "Other").Constructor<>().Method<&Other::Get>("Get");
    bind::Class<Fragile>(L, "Fragile").Constructor<std::string>();
    // Registered without a constructor, so calling NoConstructor raises an error.
    bind::Class<Shape>(L, "NoConstructor");
    // Registration must leave the Lua stack empty.
    ASSERT_EQ(lua_gettop(L), 0);
  }
  void TearDown() override {
    // L is null when a test has already closed the state itself.
    if (L) lua_close(L);
  }

  // Runs a chunk that returns one value; the value as text, or "error: " and the message.
  std::string Run(const std::string& code) { return lua_test::Run(L, code); }

  lua_State* L = nullptr;
};

// ---- Tests ----------------------------------------------------------------------------------------------------

TEST_F(Bind, CallsConvertArgumentsAndResults) {
  // Float arguments truncate toward zero, so 2.9 + -1.9 gives 2 + -1 = 1. Huge values clamp to the
  // int range (1e100 gives 2147483647), and NaN becomes 0, so Add(0/0, 5) is 5.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"return Add(2, 3)", "5"},
      {"return Add(2.9, -1.9)", "1"},  // truncation toward zero
      {"return Add(1e100, 0)", "2147483647"},
      {"return Add(-1e100, 0)", "-2147483648"},
      {"return Add(0/0, 5)", "5"},
      {"return Wide(2^40)", "1099511627776"},
      {"return Join('a', 'b')", "a|b"},
      {"return #Join('a\\0b', '')", "4"},  // embedded zeros survive
      {"return Greeting()", "hello"},
      {"return Big()", "4294967295"},  // unsigned widened without sign
      {"return Half(3)", "1.5"},
      {"return Precise(0.1) == 0.1 * 3", "true"},
      {"return Not(false)", "true"},
      {"return select('#', Poke(9))", "0"},
      {"Poke(4) return 0", "0"},
      {"return select('#', Stacky(5))", "2"},
      {"local a, depth = Stacky(5) return a .. ',' .. depth", "5,2"},
      {"return Pick(1)", "int"},
      {"return Pick('s')", "string"},
      {"return Pick(1, 2)", "two"},
      {"return Apply(function(n) return n * 10 end, {1, 2, 3})", "30"},
      {"return HalfOf(8)", "4"},
  };
  // The cases run in order, so the last call, Poke(4), leaves gSideEffect at 4.
  for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
  EXPECT_EQ(gSideEffect, 4);
}

TEST_F(Bind, WrongArgumentsRaiseLuaErrorsNamingTheFunction) {
  // Candidates are listed one per line as signatures with Lua type names: string, number for
  // double, and Counter& for the object a method is called on.
  const std::string no_match = "No matching overload found, candidates:\n";
  struct Case {
    const char* code;
    std::string expected;  // the message after the position prefix
  } cases[] = {
      {"Add(1)", no_match + "int Add(int, int)"},
      {"Add(1, 2, 3)", no_match + "int Add(int, int)"},
      {"Add('1', 2)", no_match + "int Add(int, int)"},  // no string-to-number coercion
      {"Add(1, nil)", no_match + "int Add(int, int)"},
      {"Not(nil)", no_match + "bool Not(bool)"},
      {"Not(0)", no_match + "bool Not(bool)"},
      {"Join(1, 'x')", no_match + "string Join(string, string)"},
      {"Greeting(1)", no_match + "string Greeting()"},
      {"Poke()", no_match + "void Poke(int)"},
      {"Half({})", no_match + "float Half(float)"},
      {"Precise(print)", no_match + "number Precise(number)"},
      {"Big(io.stdout)", no_match + "unsigned int Big()"},
      {"Pick(true)", no_match + "string Pick(int)\nstring Pick(string)\nstring Pick(int, int)"},
      {"Sum(Counter(1), 2)", no_match + "int Sum(Counter, Counter)"},
      {"Sum(Other(), Counter())", no_match + "int Sum(Counter, Counter)"},
      {"Sum(io.stdout, Counter())", no_match + "int Sum(Counter, Counter)"},
      {"Counter(1):Increment('x')", no_match + "int Increment(Counter&, int)"},
      {"Counter.Get(5)", no_match + "int Get(Counter&)"},
      {"Counter.Get(Other())", no_match + "int Get(Counter&)"},
      {"Other.Get(Counter())", no_match + "int Get(Other&)"},
      {"Counter(1):Absorb(Other())", no_match + "void Absorb(Counter&, Counter)"},
      {"Counter('x')", no_match + "Counter()\nCounter(int)"},
      {"Counter():Set()", no_match + "int Set(Counter&, int)\nint Set(Counter&, int, int)"},
      {"Counter.Set(Other(), 1)", no_match + "int Set(Counter&, int)\nint Set(Counter&, int, int)"},
      {"Fragile()", no_match + "Fragile(string)"},
      {"Fragile('bad')", "bad kind 'bad'"},
      {"NoConstructor()", "'NoConstructor' has no constructor"},
      {"Apply({}, {})", no_match + "int Apply(function, table)"},
      {"Apply(print, 'x')", no_match + "int Apply(function, table)"},
      {"HalfOf(3)", no_match + "int HalfOf(even)"},
      {"Counter(1):IsSelf('x')", no_match + "bool IsSelf(Counter&, int)"},
      {"Tagged(1)", no_match + "Tagged(int, function)"},
      {"Throws(1)", "broken on purpose"},
      {"GetHidden()", "class '?' is not registered in this Lua state"},
  };
  for (const Case& c : cases) {
    // The error carries the script position, is catchable, and leaves the state usable.
    EXPECT_EQ(Run(c.code), "error: [string \"" + std::string(c.code) + "\"]:1: " + c.expected) << c.code;
    EXPECT_EQ(Run("return Add(1, 1)"), "2");
  }
  // When pcall calls Add directly, there is no script position, so the message carries no prefix.
  EXPECT_EQ(Run("return select(2, pcall(Add, 1))"), no_match + "int Add(int, int)");
}

TEST_F(Bind, MethodsAndConstructors) {
  // Counter.Get == Counter(1).Get holds because methods are found through the class table, so an
  // object and its class yield the same function.
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local c = Counter(5) c:Increment(2) return c:Get()", "7"},
      {"return Counter():Get()", "0"},
      {"local a, b = Counter(2), Counter(3) a:Absorb(b) return a:Get() .. ',' .. b:Get()", "5,3"},
      {"return Counter(4):Sides()", "0"},  // a member of the base class
      {"return Counter(4):Twice()", "8"},  // a free function taking the object
      {"return Counter(4):Thrice()", "12"},
      {"local c = Counter() c:Set(3) return c:Get()", "3"},  // a method overload set
      {"local c = Counter() c:Set(3, 4) return c:Get()", "7"},
      {"return Sum(Counter(1), Counter(2))", "3"},
      {"return tostring(Counter(3))", "<counter 3>"},
      {"return tostring(Other()):match('^Other: 0x%x+$') ~= nil", "true"},
      {"return type(Counter)", "table"},
      {"return Counter.Get == Counter(1).Get", "true"},
      {"return Fragile('ok') ~= nil", "true"},
      {"local c = Counter(6) return c:IsSelf(6)", "true"},  // the state, and the object still at index 1
      {"local t = Tagged(3, print) return t:Get() .. ' ' .. tostring(debug.getfenv(t).tag == print)", "3 true"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
}

TEST_F(Bind, LuaOwnedObjectsAreFreedByTheCollector) {
  // Of the 100 Counters, only the 10 stored in the global table should survive the collection.
  EXPECT_EQ(Run("keep = {} for i = 1, 100 do local c = Counter(i) if i % 10 == 0 then keep[#keep + 1] = c end end "
                "collectgarbage() collectgarbage() return 0"),
            "0");
  // A count of 10 shows the other 90 were destroyed and none of the kept ones were.
  EXPECT_EQ(gCounters, 10);
  EXPECT_EQ(Run("keep = nil collectgarbage() collectgarbage() return 0"), "0");
  EXPECT_EQ(gCounters, 0);

  // Returned by value and by unique_ptr: Lua owns the object; a null unique_ptr is nil.
  EXPECT_EQ(Run("a, b = MakeByValue(3), MakeOwned(4) return a:Get() + b:Get()"), "7");
  // The count is 2 and no more: any temporary made while returning by value has already been
  // destroyed.
  EXPECT_EQ(gCounters, 2);
  EXPECT_EQ(Run("return MakeNothing()"), "nil");
  EXPECT_EQ(Run("a, b = nil, nil collectgarbage() collectgarbage() return 0"), "0");
  EXPECT_EQ(gCounters, 0);

  // Closing the state collects what is left; a box whose constructor threw frees nothing.
  EXPECT_EQ(Run("left = Counter(1) return pcall(Fragile, 'no')"), "false");
  // Closing the state destroys 'left', the last Lua-owned Counter.
  lua_close(L);
  L = nullptr;
  EXPECT_EQ(gCounters, 0);
}

TEST_F(Bind, EngineOwnedObjectsAreNotFreed) {
  // The count includes gStaticCounter, which Lua only borrows, so closing the state must leave it
  // unchanged.
  int before = gCounters;
  EXPECT_EQ(Run("local s = GetStatic() s:Increment(1) return s:Get()"), "8");
  // Fifty wrappers of the same pointer are collected without deleting it, so the value is still 8.
  EXPECT_EQ(Run("for i = 1, 50 do GetStatic() end collectgarbage() collectgarbage() return GetStatic():Get()"), "8");
  EXPECT_EQ(Run("return GetNull()"), "nil");
  lua_close(L);
  L = nullptr;
  EXPECT_EQ(gCounters, before);
  EXPECT_EQ(gStaticCounter.value, 8);
  // It is restored because gStaticCounter is global and other tests expect 7.
  gStaticCounter.value = 7;
}

TEST_F(Bind, ForeignUserdataIsNeverMistakenForAnObject) {
  // A userdata of the same size as an object box, and light userdata, are rejected by type.
  lua_newuserdata(L, sizeof(bind::Box));
  lua_setglobal(L, "fake");
  // This points at a real Counter, yet light userdata must still fail the check.
  lua_pushlightuserdata(L, &gStaticCounter);
  lua_setglobal(L, "light");
  for (const char* code :
       {"return pcall(Counter.Get, fake)", "return pcall(Counter.Get, light)", "return pcall(Sum, fake, fake)"})
    EXPECT_EQ(Run(code), "false") << code;
}

}  // namespace
