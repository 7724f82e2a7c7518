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
        write_json(path, {"objects": self.objects})


# A list or object of plain values (a vector, a colour, a reference, an event call) reads best
# on one line, as does one holding only such small ones (a transform, a list of references);
# everything else gets a line per member.
ONE_LINE_WIDTH = 100


def _plain(value):
    return not isinstance(value, (dict, list))


def _small(value):
    members = value.values() if isinstance(value, dict) else value
    return all(_plain(v) or all(_plain(w) for w in (v.values() if isinstance(v, dict) else v))
               for v in members)


def dumps(value, indent=0, lead=0):
    """JSON text with small containers on one line and one member a line elsewhere; `lead` is
    how much of the line is taken before the value (the indent and a member's name)."""
    one_line = json.dumps(value, ensure_ascii=False)
    if _plain(value) or not value or (_small(value) and lead + len(one_line) <= ONE_LINE_WIDTH):
        return one_line
    inner = " " * (indent + 1)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            name = json.dumps(k, ensure_ascii=False) + ": "
            items.append(inner + name + dumps(v, indent + 1, len(inner) + len(name)))
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [inner + dumps(v, indent + 1, len(inner)) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(value))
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
