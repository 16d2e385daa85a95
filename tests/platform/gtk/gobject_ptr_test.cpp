/*
 * Checks that GObjectPtr keeps GObject reference counts right, for objects that start with a
 * floating reference and for plain ones. Take makes the caller's reference its own, and Ref adds
 * one beside it. The tests read the count while holders come and go, and use a weak pointer to
 * learn that the object is gone without touching freed memory.
 */
#include "platform/gtk/gobject_ptr.h"

#include <gtest/gtest.h>

// An object that starts with a floating reference, as widgets do.
struct ProbeFloating {
  // The parent must be the first member, since GObject casts between the types by using the same
  // address.
  GInitiallyUnowned parent;
};
struct ProbeFloatingClass {
  GInitiallyUnownedClass parent;
};
// The macro defines probe_floating_get_type and refers to the two init functions by name, so they
// must exist even though they are empty.
G_DEFINE_TYPE(ProbeFloating, probe_floating, G_TYPE_INITIALLY_UNOWNED)
static void probe_floating_class_init(ProbeFloatingClass*) {}
static void probe_floating_init(ProbeFloating*) {}

namespace {

unsigned RefCount(gpointer object) { return G_OBJECT(object)->ref_count; }

TEST(GObjectPtr, TakeAdoptsTheCallersReferenceAndSinksAFloatingOne) {
  auto* floating = static_cast<ProbeFloating*>(g_object_new(probe_floating_get_type(), nullptr));
  gpointer alive = floating;
  // GObject sets `alive` to null when the object is disposed of.
  g_object_add_weak_pointer(G_OBJECT(floating), &alive);
  {
    GObjectPtr<ProbeFloating> holder = GObjectPtr<ProbeFloating>::Take(floating);
    EXPECT_FALSE(g_object_is_floating(floating));
    EXPECT_EQ(RefCount(floating), 1u);
  }
  EXPECT_EQ(alive, nullptr) << "the holder had the only reference";

  GObject* plain = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  alive = plain;
  g_object_add_weak_pointer(plain, &alive);
  {
    GObjectPtr<GObject> holder = GObjectPtr<GObject>::Take(plain);
    EXPECT_EQ(RefCount(plain), 1u);
    GObjectPtr<GObject> copy = holder;
    EXPECT_EQ(RefCount(plain), 2u);
    // A move hands over the reference it has, so the count stays at 2 and `copy` ends up empty.
    GObjectPtr<GObject> moved = std::move(copy);
    EXPECT_EQ(RefCount(plain), 2u);
    EXPECT_EQ(copy.get(), nullptr);
  }
  EXPECT_EQ(alive, nullptr);
}

TEST(GObjectPtr, RefAddsOneAndLeavesAFloatingReferenceToWhoeverSinksIt) {
  auto* floating = static_cast<ProbeFloating*>(g_object_new(probe_floating_get_type(), nullptr));
  gpointer alive = floating;
  g_object_add_weak_pointer(G_OBJECT(floating), &alive);
  {
    GObjectPtr<ProbeFloating> holder = GObjectPtr<ProbeFloating>::Ref(floating);
    EXPECT_TRUE(g_object_is_floating(floating)) << "still the container's to take";
    EXPECT_EQ(RefCount(floating), 2u);
    // Sinking a floating reference clears the flag without raising the count: the 2 are now the
    // container's and the holder's.
    g_object_ref_sink(floating);  // as a container does
    EXPECT_EQ(RefCount(floating), 2u);
  }
  EXPECT_EQ(RefCount(floating), 1u) << "the container's reference remains";
  g_object_unref(floating);
  EXPECT_EQ(alive, nullptr);

  GObject* kept = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  { GObjectPtr<GObject> holder = GObjectPtr<GObject>::Ref(kept); }
  EXPECT_EQ(RefCount(kept), 1u) << "the owner's reference is untouched";
  g_object_unref(kept);
  // Null is accepted by both and gives an empty holder.
  EXPECT_FALSE(GObjectPtr<GObject>::Ref(nullptr));
  EXPECT_FALSE(GObjectPtr<GObject>::Take(nullptr));
}

}  // namespace
