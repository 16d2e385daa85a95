#pragma once

#include <glib-object.h>

#include <utility>

// Holds one reference to a GObject and drops it when it goes.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;

  // Adopts the reference the caller was given by a constructor or a
  // function that transfers one. A floating reference (a widget fresh from
  // its constructor) is sunk, so that the holder owns it and a container the
  // widget is put in adds a reference of its own.
  static GObjectPtr Take(T* object) {
    GObjectPtr holder;
    if (object && g_object_is_floating(object)) g_object_ref_sink(object);
    holder.object_ = object;
    return holder;
  }

  // Adds a reference of its own to an object someone else keeps alive. A
  // floating reference stays floating: it belongs to whoever sinks it.
  static GObjectPtr Ref(T* object) {
    GObjectPtr holder;
    if (object) g_object_ref(object);
    holder.object_ = object;
    return holder;
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};
