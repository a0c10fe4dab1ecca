# Stages the installed product (what the installer's application archive carries) and packs it.
#   stage_install_tree.py <output.zip> <stage folder> <bin folder> <program> [<shipped path> ...]
# The stage folder is made afresh with the program, every library of the bin folder it needs
# (its NEEDED entries, followed through the libraries found there), the resource folder
# res/<name> of each where the bin folder has one, and the shipped files and folders (paths
# relative to the bin folder). Modes are kept. System libraries are not carried.
import os, re, shutil, subprocess, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pack_archive import pack  # noqa: E402

def needed(path):
    out = subprocess.run(['readelf', '-d', '--wide', path], check=True, capture_output=True, text=True).stdout
    return re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', out)

def resource_stem(file_name):
    stem = file_name[3:] if file_name.startswith('lib') else file_name
    return stem.split('.so')[0]

def copy(bin_dir, stage, relative):
    source, target = os.path.join(bin_dir, relative), os.path.join(stage, relative)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.isdir(source):
        shutil.copytree(source, target, copy_function=shutil.copy2)
    else:
        shutil.copy2(source, target)

def stage_tree(stage, bin_dir, program, shipped):
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    modules, pending = [], [program]
    while pending:
        name = pending.pop()
        if name in modules:
            continue
        modules.append(name)
        pending += [lib for lib in needed(os.path.join(bin_dir, name)) if os.path.exists(os.path.join(bin_dir, lib))]
    for name in modules:
        copy(bin_dir, stage, name)
        res = os.path.join('res', resource_stem(name))
        if os.path.isdir(os.path.join(bin_dir, res)):
            copy(bin_dir, stage, res)
    for relative in shipped:
        copy(bin_dir, stage, relative)

def main():
    output, stage, bin_dir, program = sys.argv[1:5]
    stage_tree(stage, bin_dir, program, sys.argv[5:])
    pack(output, [(name, os.path.join(stage, name)) for name in sorted(os.listdir(stage))])

if __name__ == '__main__':
    main()
