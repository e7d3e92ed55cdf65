// The collector's entry points that values use: the write barrier and the holder
// stack. The collector itself is not built yet; these keep their final shape so
// that callers stay as they are when it arrives.
#pragma once

// A managed object (struct, instance, method, array ...). Opaque until the managed
// object unit lands.
struct QBObjectBase;

// Tells the collector that a reference to stored was written into holder. Records
// nothing yet; a null holder or stored object is always ignored.
void GC_WriteBarrier(QBObjectBase* holder, QBObjectBase* stored);

// Pushes the object whose members are about to be written (the barrier's holder).
void GCRoot_Push(QBObjectBase* object);
// Pops n holders; popping more than were pushed leaves the stack empty.
void GCRoot_Pop(int n);
// The holder pushed last, or null when the stack is empty.
QBObjectBase* GCRoot_Top();
