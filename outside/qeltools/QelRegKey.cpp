#include "outside/qeltools/QelRegKey.h"

QelRegKey::QelRegKey(const Chaine& name, QelRegRoot root)
    : m_path(QelRegistryDatabase::Join(QelRegistryDatabase::KeyPath{root, {}}, name)) {}

QelRegKey::QelRegKey(const Chaine& name, const QelRegKey& parent)
    : m_path(QelRegistryDatabase::Join(parent.m_path, name)) {}

QelRegValue QelRegKey::operator[](const Chaine& valueName) const {
    return QelRegValue(m_path, valueName);
}

bool QelRegKey::Exists() const {
    return QelRegistryDatabase::KeyExists(m_path);
}

bool QelRegKey::Create() const {
    return QelRegistryDatabase::CreateKey(m_path);
}

bool QelRegKey::Delete() const {
    return QelRegistryDatabase::DeleteKey(m_path);
}

std::vector<Chaine> QelRegKey::SubKeys() const {
    return QelRegistryDatabase::SubKeys(m_path);
}

std::vector<Chaine> QelRegKey::ValueNames() const {
    return QelRegistryDatabase::ValueNames(m_path);
}

Chaine QelRegKey::Name() const {
    Chaine name;
    for (const Chaine& part : m_path.names) {
        if (!name.IsEmpty()) {
            name += '\\';
        }
        name += part;
    }
    return name;
}
