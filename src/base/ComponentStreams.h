// The class library's binary component stream: a component with its published properties, the
// properties its class defines itself (DefineProperty, DefineBinaryProperty) and its collections,
// written as "TPF0", the class name, the component's name, one value per property (by dotted name)
// and the list ends. The reflection registry (base/Rtti.h) names the properties; the rules below say
// what a class streams beyond them.
//
//   vcl::TMemoryStream m;
//   vcl::WriteComponent(m, *grid);      // the grid's properties, column widths, cells ...
//   m.SetPosition(0);
//   vcl::ReadComponent(m, *otherGrid);  // the same state in a second grid
//
// What is written (an object of no stream has no entry in the registry and writes nothing):
// - ordinal properties (integers, characters, enumerations by name, sets by element names,
//   Boolean) unless they hold their declared default (TPropInfo::Default); Int64 likewise;
// - floats unless 0, strings unless empty; Variant and method properties are not streamed;
// - a property holding a component: a reference by name; holding another object: that object's
//   properties under "Name." (so a column's title is "Title.Caption"), and for a collection the
//   property itself as a collection value, one list of properties per item;
// - a property whose Stored rule says no is left out.
// Owned components are not written as children (forms are not streamed); a stream that carries
// children is refused on reading.
//
// Reading checks every tag, length and count; a bad stream raises EReadError (a property's failure
// as "Error reading <Name>.<Property>: <reason>"), never reads past the data and refuses objects
// nested deeper than 32 collections. Main thread or one thread per stream.
#pragma once

#include <functional>

#include "base/Component.h"
#include "base/Streams.h"

namespace vcl {

/// How the objects of a class stream beyond their published properties; every part may be empty.
struct TStreamingRules {
  /// Offers the properties the object writes and reads itself through the filer's DefineProperty
  /// and DefineBinaryProperty. Runs after the object's published properties; the rules of the
  /// ancestors run first.
  std::function<void(TObject& Instance, TFiler& Filer)> DefineProperties;
  /// Runs on the root component once it was read whole (the nearest class's rule only).
  std::function<void(TObject& Instance)> Loaded;
  /// A collection: its items in order, emptying it and appending a new item (the nearest class's
  /// rules). All four make the class a collection.
  std::function<Integer(const TObject& Collection)> ItemCount;
  std::function<TObject*(const TObject& Collection, Integer Index)> Item;
  std::function<void(TObject& Collection)> ClearItems;
  std::function<TObject*(TObject& Collection)> AddItem;

  bool IsCollection() const noexcept { return ItemCount && Item && ClearItems && AddItem; }
};

/// Enters `registration` (the published properties of classes a layer above streams as sub-objects,
/// such as the font): it runs once, before the next property is written or read. Safe from any thread.
void AddStreamingRegistration(void (*ARegistration)());
/// Enters the streaming rules of `cls` (replacing earlier ones). Safe from any thread.
void RegisterStreaming(TClass ACls, TStreamingRules ARules);
/// Takes the rules of `cls` out; a class without rules is ignored.
void UnregisterStreaming(TClass ACls);

/// Writes AComponent as a root: signature, class name, name, its properties, the end of its
/// properties and of its (absent) children; flushes. EWriteError when the stream takes fewer bytes.
void WriteComponent(TStream& AStream, TComponent& AComponent);
/// Reads a stream of WriteComponent into AInstance from the stream's position, then runs its Loaded
/// rule. The stream's class name must be AInstance's (ASCII case ignored); the stream's component
/// name is taken only when AInstance has none. Raises EReadError for a malformed stream, another
/// class or an unknown property; properties read before the failure keep their new values.
void ReadComponent(TStream& AStream, TComponent& AInstance);

/// The published and defined properties of Instance, each name after the writer's property path.
void WriteProperties(TWriter& AWriter, TObject& Instance);
/// A collection value: 0x0E, per item a list of its properties, the end of the list. ACollection's
/// class must have collection rules (else EWriteError).
void WriteCollection(TWriter& AWriter, TObject& ACollection);
/// Reads one property (its dotted name and its value) into Instance.
void ReadProperty(TReader& AReader, TObject& Instance);
/// Empties ACollection and reads a collection value into it, one new item per list.
void ReadCollection(TReader& AReader, TObject& ACollection);

}  // namespace vcl
