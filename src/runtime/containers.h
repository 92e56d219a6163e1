// The language's containers: growable stacks and an ordered map from int keys
// (a red-black tree without deletion).
//
// Element and value types belong to the layers that use them (display modes to the
// framework, async event sources to networking), so the generic logic lives here as
// templates and each layer names its instance: the framework declares c_Stack, c_Map,
// c_IntMap and c_Node over display modes, networking declares c_Stack3 over event
// sources. The string stacks c_Stack2 and c_StringStack are complete here.
#pragma once

#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// ---------------------------------------------------------------------------
// Stacks
// ---------------------------------------------------------------------------

// A growable stack: elements 0..m_length-1 of m_data are live; m_data's length is the
// capacity, which grows to 2n + 10 when full and never shrinks.
template <class T>
class c_StackOf : public Object {
 public:
  Array<T> m_data;
  int m_length = 0;

  c_StackOf() {}
  void mark() override { gc_mark_q(m_data); }

  // Pushes one value, growing the capacity when full.
  void PushValue(const T& value) {
    if (m_length == m_data.Length()) Grow(2 * m_length + 10);
    if constexpr (std::is_pointer_v<T>) {
      gc_assign(m_data[m_length], value);
    } else {
      m_data[m_length] = value;
    }
    ++m_length;
  }

  // Pushes elements offset..offset+count-1 of an array, in order.
  void PushRun(const Array<T>& values, int offset, int count) {
    for (int i = 0; i < count; ++i) PushValue(values[offset + i]);
  }

  // Pushes elements offset..end of an array, in order.
  void PushTail(const Array<T>& values, int offset) {
    PushRun(values, offset, values.Length() - offset);
  }

  // A new array of the live elements (the shared empty array when there are none).
  Array<T> ToArray() const {
    Array<T> out(m_length);
    for (int i = 0; i < m_length; ++i) {
      if constexpr (std::is_pointer_v<T>) {
        gc_assign(out[i], m_data[i]);
      } else {
        out[i] = m_data[i];
      }
    }
    return out;
  }

  // Takes a copy of a whole array as the stack's contents.
  void InitFrom(const Array<T>& values) {
    Array<T> copy = values.Slice(0, values.Length());
    gc_mark(copy);
    gc_assign(m_data, copy);
    m_length = values.Length();
  }

  // Sets the number of live elements; slots dropped by shrinking are set to `cleared`.
  void SetLength(int n, const T& cleared) {
    if (n < 0) n = 0;  // a negative length would write below the array
    if (n < m_length) {
      for (int i = n; i < m_length; ++i) Store(i, cleared);
    } else if (n > m_data.Length()) {
      const int grown = 2 * m_length + 10;
      Grow(grown > n ? grown : n);
    }
    m_length = n;
  }

  // Sets every live slot to `cleared` and empties the stack (the capacity stays).
  void ClearTo(const T& cleared) {
    for (int i = 0; i < m_length; ++i) Store(i, cleared);
    m_length = 0;
  }

 protected:
  void Store(int i, const T& value) {
    if constexpr (std::is_pointer_v<T>) {
      gc_assign(m_data[i], value);
    } else {
      m_data[i] = value;
    }
  }

  // Reallocates to `capacity`, keeping the elements that fit; the new array counts as
  // reached in the current cycle at once.
  void Grow(int capacity) {
    Array<T> grown = m_data.Resize(capacity);
    gc_mark(grown);
    gc_assign(m_data, grown);
  }
};

// A stack of strings.
class c_Stack2 : public c_StackOf<String> {
 public:
  // The value written into cleared slots.
  static String m_NIL;

  c_Stack2() {}
  c_Stack2* m_new() { return this; }
  c_Stack2* m_new2(const Array<String>& data) {
    InitFrom(data);
    return this;
  }
  void p_Push4(const String& value) { PushValue(value); }
  void p_Push5(const Array<String>& values, int offset, int count) {
    PushRun(values, offset, count);
  }
  void p_Push6(const Array<String>& values, int offset) { PushTail(values, offset); }
  Array<String> p_ToArray() const { return ToArray(); }
  void p_Clear() { ClearTo(m_NIL); }
  int p_Length2() const { return m_length; }
  void p_Length(int n) { SetLength(n, m_NIL); }
  // Element i of the data; not tested against the length.
  String p_Get(int index) const { return m_data[index]; }
};

// A stack of strings that joins into one text.
class c_StringStack : public c_Stack2 {
 public:
  c_StringStack() {}
  c_StringStack* m_new2() { return this; }
  c_StringStack* m_new(const Array<String>& data) {
    InitFrom(data);
    return this;
  }
  String p_Join(const String& separator) const { return separator.Join(p_ToArray()); }
};

// ---------------------------------------------------------------------------
// Ordered map
// ---------------------------------------------------------------------------

template <class V>
class c_NodeOf : public Object {
 public:
  static constexpr int RED = -1;
  static constexpr int BLACK = 1;

  int m_key = 0;
  c_NodeOf* m_right = nullptr;
  c_NodeOf* m_left = nullptr;
  V* m_value = nullptr;
  int m_color = 0;
  c_NodeOf* m_parent = nullptr;

  c_NodeOf() {}
  c_NodeOf* m_new(int key, V* value, int color, c_NodeOf* parent) {
    m_key = key;
    gc_assign(m_value, value);
    m_color = color;
    gc_assign(m_parent, parent);
    return this;
  }
  c_NodeOf* m_new2() { return this; }

  void mark() override {
    gc_mark_q(m_right);
    gc_mark_q(m_left);
    gc_mark_q(m_value);
    gc_mark_q(m_parent);
  }
};

// An ordered map with a virtual key comparison.
template <class V>
class c_MapOf : public Object {
 public:
  using Node = c_NodeOf<V>;
  static constexpr int RED = Node::RED;
  static constexpr int BLACK = Node::BLACK;

  Node* m_root = nullptr;

  c_MapOf() {}
  c_MapOf* m_new() { return this; }
  void mark() override { gc_mark_q(m_root); }

  virtual int p_Compare(int a, int b) = 0;

  // The node of a key, or null.
  Node* p_FindNode(int key) {
    Node* node = m_root;
    while (node != nullptr) {
      const int c = p_Compare(key, node->m_key);
      if (c > 0) {
        node = node->m_right;
      } else if (c < 0) {
        node = node->m_left;
      } else {
        return node;
      }
    }
    return nullptr;
  }

  bool p_Contains(int key) { return p_FindNode(key) != nullptr; }

  // Replaces the value of a present key (false) or inserts a new node (true).
  bool p_Set(int key, V* value) {
    Node* node = m_root;
    Node* parent = nullptr;
    int c = 0;
    while (node != nullptr) {
      parent = node;
      c = p_Compare(key, node->m_key);
      if (c > 0) {
        node = node->m_right;
      } else if (c < 0) {
        node = node->m_left;
      } else {
        gc_assign(node->m_value, value);
        return false;
      }
    }
    node = (new Node())->m_new(key, value, RED, parent);
    if (parent == nullptr) {
      // A map of one node keeps a red root until the next insertion's fix-up.
      gc_assign(m_root, node);
      return true;
    }
    if (c < 0) {
      gc_assign(parent->m_left, node);
    } else {
      gc_assign(parent->m_right, node);
    }
    p_InsertFixup(node);
    return true;
  }

  bool p_Insert(int key, V* value) { return p_Set(key, value); }

  void p_RotateLeft(Node* node) {
    Node* child = node->m_right;
    gc_assign(node->m_right, child->m_left);
    if (child->m_left != nullptr) gc_assign(child->m_left->m_parent, node);
    gc_assign(child->m_parent, node->m_parent);
    if (node->m_parent != nullptr) {
      if (node == node->m_parent->m_left) {
        gc_assign(node->m_parent->m_left, child);
      } else {
        gc_assign(node->m_parent->m_right, child);
      }
    } else {
      gc_assign(m_root, child);
    }
    gc_assign(child->m_left, node);
    gc_assign(node->m_parent, child);
  }

  void p_RotateRight(Node* node) {
    Node* child = node->m_left;
    gc_assign(node->m_left, child->m_right);
    if (child->m_right != nullptr) gc_assign(child->m_right->m_parent, node);
    gc_assign(child->m_parent, node->m_parent);
    if (node->m_parent != nullptr) {
      if (node == node->m_parent->m_right) {
        gc_assign(node->m_parent->m_right, child);
      } else {
        gc_assign(node->m_parent->m_left, child);
      }
    } else {
      gc_assign(m_root, child);
    }
    gc_assign(child->m_right, node);
    gc_assign(node->m_parent, child);
  }

  // Restores the red-black invariants after inserting a red node.
  void p_InsertFixup(Node* node) {
    while (node->m_parent != nullptr && node->m_parent->m_color == RED &&
           node->m_parent->m_parent != nullptr) {
      Node* grand = node->m_parent->m_parent;
      if (node->m_parent == grand->m_left) {
        Node* uncle = grand->m_right;
        if (uncle != nullptr && uncle->m_color == RED) {
          node->m_parent->m_color = BLACK;
          uncle->m_color = BLACK;
          grand->m_color = RED;
          node = grand;
        } else {
          if (node == node->m_parent->m_right) {
            node = node->m_parent;
            p_RotateLeft(node);
          }
          node->m_parent->m_color = BLACK;
          node->m_parent->m_parent->m_color = RED;
          p_RotateRight(node->m_parent->m_parent);
        }
      } else {
        Node* uncle = grand->m_left;
        if (uncle != nullptr && uncle->m_color == RED) {
          node->m_parent->m_color = BLACK;
          uncle->m_color = BLACK;
          grand->m_color = RED;
          node = grand;
        } else {
          if (node == node->m_parent->m_left) {
            node = node->m_parent;
            p_RotateRight(node);
          }
          node->m_parent->m_color = BLACK;
          node->m_parent->m_parent->m_color = RED;
          p_RotateLeft(node->m_parent->m_parent);
        }
      }
    }
    m_root->m_color = BLACK;
  }
};

// A map ordered by int keys (compared with wrap-around subtraction).
template <class V>
class c_IntMapOf : public c_MapOf<V> {
 public:
  c_IntMapOf() {}
  c_IntMapOf* m_new() { return this; }
  int p_Compare(int a, int b) override {
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  }
};
