"""Small helpers for writing scene files (docs/scene-format.md) from Python.

A scene is a list of object dicts; these helpers keep the level scripts short and make every
reference go through an object id, as the format wants.
"""

import json


class Scene:
    """Collects objects in file order and writes them as one scene file."""

    def __init__(self):
        self.objects = []
        self._ids = set()

    def add(self, id, name=None, parent=None, active=True, tag=None, layer=None, pos=None,
            rot=None, scale=None, components=(), template=False):
        if id in self._ids:
            raise ValueError(f"duplicate object id {id!r}")
        self._ids.add(id)
        obj = {"id": id, "name": name or id}
        if tag:
            obj["tag"] = tag
        if layer is not None:
            obj["layer"] = layer
        if not active:
            obj["active"] = False
        if template:
            obj["template"] = True
        transform = {}
        if pos is not None:
            transform["position"] = list(pos)
        if rot is not None:
            transform["rotation"] = list(rot)
        if scale is not None:
            transform["scale"] = list(scale)
        if transform:
            obj["transform"] = transform
        if parent:
            obj["parent"] = parent
        if components:
            obj["components"] = list(components)
        self.objects.append(obj)
        return id

    def extend(self, objects):
        for obj in objects:
            if obj["id"] in self._ids:
                raise ValueError(f"duplicate object id {obj['id']!r}")
            self._ids.add(obj["id"])
            self.objects.append(obj)

    def write(self, path):
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"objects": self.objects}, f, indent=1)
            f.write("\n")


def comp(type, enabled=True, **fields):
    """A component entry; keyword arguments are its field values."""
    entry = {"type": type}
    if not enabled:
        entry["enabled"] = False
    if fields:
        entry["fields"] = fields
    return entry


def ref(id):
    """A reference to the object with this id (None stays unset)."""
    return None if id is None else {"ref": id}


def cref(id, component):
    """A reference to the first component of that type on the object."""
    return {"ref": id, "component": component}


def call(target, op, arg=None, component=None):
    """One call of a scene event: an operation of a component on `target`, or, without a
    component type, of the object itself ("SetActive")."""
    entry = {"target": target, "op": op}
    if component:
        entry["component"] = component
    if arg is not None:
        entry["arg"] = arg
    return entry
