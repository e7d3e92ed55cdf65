// Sequence elements of room layers brought to life and taken down (each gets a sequence
// instance playing its sequence), and the step's sequence phases installed into the run.
#pragma once

struct CLayer;
struct CLayerElement;
struct CRoom;

// Makes the element's sequence instance (head, speed and element id from the element),
// lists the element in the room and runs the sequence's create method; false when no
// instance could be made.
bool SequenceElement_InitRuntime(CRoom* room, CLayer* layer, CLayerElement* element);
// Runs the destroy and clean-up methods, then destroys the element's instance.
void SequenceElement_FreeRuntime(CLayerElement* element);

// Installs the sequence update, the sequences' step methods and the sprite-sequence
// message dispatch into the step, and the answers sprites made from sequences animate by.
void SequencePlayback_InstallServices();
