# What the accessibility-bus walks of the dialogs share: running xdotool, and finding nodes and
# the labels that name them in the tree a screen reader reads.
import subprocess

import pyatspi


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def find(node, test, depth=0):
    if depth > 30:
        return None
    if test(node):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        found = find(child, test, depth + 1)
        if found:
            return found
    return None


def nodes(node, depth=0):
    yield node
    if depth > 30:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names
