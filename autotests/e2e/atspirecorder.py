#!/usr/bin/env python3
"""Writes the AT-SPI events that a screen reader speaks from, one JSON object a line, to the file
named by its argument, until it is killed: keyboard focus, objects shown (alerts among them),
and changes of names and descriptions, each with its object's role, name and description as they
are when the event arrives."""

import json
import sys
import time

import pyatspi

EVENTS = ["object:state-changed:focused", "object:state-changed:showing",
          "object:property-change:accessible-name",
          "object:property-change:accessible-description"]


def main():
    output = open(sys.argv[1], "a", buffering=1)

    def record(event):
        try:
            source = event.source
            output.write(json.dumps({
                "event": event.type, "on": event.detail1, "time": time.monotonic(),
                "object": "%s %s" % (source.get_process_id(), getattr(source, "path", id(source))),
                "role": source.getRoleName(), "name": source.name,
                "description": source.description}) + "\n")
        except Exception:  # an object that went away in the meantime
            pass

    pyatspi.Registry.registerEventListener(record, *EVENTS)
    print("listening", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
